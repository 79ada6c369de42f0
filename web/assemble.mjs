// Makes the one self-contained page: the template web/src/page.html with
// its style, the checker's core (em++'s single-file output, the wasm
// inlined), the example files and the page's code bundled with its editor
// by esbuild. Nothing in it depends on the time or the place of the build.
//
//   node web/assemble.mjs CORE_JS EXAMPLES_DIR VERSION OUT_HTML SIZES_TXT

import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';

const [core_js, examples_dir, version, out_html, sizes_txt] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const src = join(here, 'src');

const bundle = await build({
  entryPoints: [join(src, 'page.js')],
  bundle: true,
  minify: true,
  write: false,
  format: 'iife',
  target: 'es2020',
  legalComments: 'none',
  charset: 'utf8',
  absWorkingDir: here,
  metafile: true,
});

// The examples as the core reads them: each byte a code point of its own.
const examples = {};
for (const name of ['STEREO.MIX', 'MONO.MIX', 'DSP.MIX'])
  examples[name] = readFileSync(join(examples_dir, name.toLowerCase())).toString('latin1');

// The wasm's bytes, from the base64 of em++'s single-file output.
function wasm_bytes(core) {
  const found = /data:application\/octet-stream;base64,([A-Za-z0-9+/=]+)/.exec(core);
  return found ? Buffer.from(found[1], 'base64').length : 0;
}

// Text inside a <script> element must not close it.
function script_text(text) {
  return text.replace(/<\/(script)/gi, '<\\/$1').replace(/<!--/g, '<\\!--');
}

let page = readFileSync(join(src, 'page.html'), 'utf8');
const parts = {
  '@STYLE@': readFileSync(join(src, 'page.css'), 'utf8').trim(),
  '@VERSION@': version,
  '@EXAMPLES@': script_text(JSON.stringify(examples)),
  '@CORE@': script_text(readFileSync(core_js, 'utf8').trim()),
  '@PAGE@': script_text(bundle.outputFiles[0].text.trim()),
};
page = page.replace(/@(STYLE|VERSION|EXAMPLES|CORE|PAGE)@/g, (mark) => parts[mark]);
mkdirSync(dirname(out_html), { recursive: true });
writeFileSync(out_html, page);

// The page's parts, in bytes, into SIZES_TXT: the core (its glue and the
// wasm, in base64, and the wasm's own bytes), the editor's packages and
// the page's own code, as bundled.
const parts_of_bundle = { editor: 0, page: 0 };
for (const output of Object.values(bundle.metafile.outputs))
  for (const [input, use] of Object.entries(output.inputs))
    parts_of_bundle[input.includes('node_modules/') ? 'editor' : 'page'] += use.bytesInOutput;
const sizes = [
  `page ${Buffer.byteLength(page)}`,
  `core ${Buffer.byteLength(parts['@CORE@'])}`,
  `wasm ${wasm_bytes(parts['@CORE@'])}`,
  `editor ${parts_of_bundle.editor}`,
  `page_code ${parts_of_bundle.page}`,
  `style_and_html ${Buffer.byteLength(page) - Buffer.byteLength(parts['@CORE@']) - Buffer.byteLength(parts['@PAGE@']) - Buffer.byteLength(parts['@EXAMPLES@'])}`,
  `examples ${Buffer.byteLength(parts['@EXAMPLES@'])}`,
];
writeFileSync(sizes_txt, sizes.join('\n') + '\n');
