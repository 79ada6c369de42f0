// The page in Debian's chromium, headless, against build/mixcheck and
// build/mixload:
//
//   node page_test.mjs quick|full|corpus PAGE MIXCHECK MIXLOAD SOURCE_DIR WORK_DIR
//
// quick: STERIO.MIX's findings and summaries on each route, its fix-its
// and --fix, a fader by a key and by drag against build/mixload's trace,
// saving with and without CR LF, the question before a reload.
// full: the same over a few more files, faders and keys, leaving the page
// with and without an edit, the times of an edit, and the screenshot.
// corpus: the findings, summaries, fix-its and --fix of every file of the
// checker's fixtures, traps, --fix inputs and examples on each route.
// Both fail on any request but the page's own file:// address and data:
// or blob: ones.

import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, writeFileSync, copyFileSync } from 'node:fs';
import { basename, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const [mode, page_path, mixcheck, mixload, source_dir, work] =
  process.argv.slice(2).map((a, i) => (i ? resolve(a) : a));
const page_url = pathToFileURL(page_path).href;
// The routes: both, and each route the core has, as the page lists them.
let ROUTES = [];
let failures = 0;
let checks = 0;

function fail(what) {
  failures++;
  console.log(`FAIL: ${what}`);
}

function same(what, got, expected) {
  checks++;
  const a = JSON.stringify(got), b = JSON.stringify(expected);
  if (a !== b)
    fail(`${what}\n  page:     ${a}\n  expected: ${b}`);
}

function latin1(path) {
  return readFileSync(path).toString('latin1');
}

// mixcheck on a file in its own folder, named by its base name as the page
// names it: the JSON file object and the text's summary lines.
function mixcheck_run(file, route, format) {
  mkdirSync(work, { recursive: true });
  const args = format === 'json' ? ['--format', 'json', '--route', route, basename(file)]
                                 : ['--route', route, basename(file)];
  try {
    return execFileSync(mixcheck, args, { cwd: join(file, '..'), encoding: 'latin1' });
  } catch (e) {
    return e.stdout;
  }
}

// A finding's underline: its span; an empty span at the very end of the
// text, where the editor draws no point, is a point before the last byte.
function underline_of(f, length) {
  const from = f.span ? f.span.start.offset : 0, to = f.span ? f.span.end.offset : 0;
  const moved = from === to && to === length && length > 0;
  return { from: moved ? length - 1 : from, to: moved ? length - 1 : to };
}

function expected_findings(file, route) {
  const length = readFileSync(file).length;
  const json = JSON.parse(Buffer.from(mixcheck_run(file, route, 'json'), 'latin1').toString('utf8'));
  const titles = Object.fromEntries(json.files[0].routes.map((r) => [r.route, r.title]));
  return json.files[0].findings.map((f) => {
    const message = `${f.severity}: ` +
      [f.route ? titles[f.route] : null, f.entry, f.message].filter((x) => x !== null).join(': ') +
      ` [${f.code}]`;
    return {
    head: `${f.span ? `${f.span.start.line}:${f.span.start.column}` : 'file'}: ${message}`,
    code: f.code, route: f.route || '',
    from: f.span ? f.span.start.offset : -1, to: f.span ? f.span.end.offset : -1,
    notes: f.notes.map((n) => n.message),
    fixits: f.fixits.map((x) => ({ from: x.span.start.offset, to: x.span.end.offset, replacement: x.replacement })),
    underline: { ...underline_of(f, length),
                 severity: { error: 'error', warning: 'warning', remark: 'info' }[f.severity], message },
    };
  });
}

// The editor keeps its underlines by place: compared in one order.
function by_place(list) {
  const key = (u) => JSON.stringify([u.from, u.to, u.severity, u.message]);
  return [...list].sort((a, b) => (key(a) < key(b) ? -1 : key(a) > key(b) ? 1 : 0));
}

// What each card's picture must draw, from mixcheck --levels: the chip's
// levels that are set, a DSP card's last byte per register and its masters
// that are set, an SB16's levels that are set.
function expected_pictures(file, route) {
  const args = ['--format', 'json', '--levels', '--route', route, basename(file)];
  let text;
  try {
    text = execFileSync(mixcheck, args, { cwd: join(file, '..'), encoding: 'utf8' });
  } catch (e) {
    text = e.stdout;
  }
  const drawn = {};
  for (const r of JSON.parse(text).files[0].routes) {
    const l = r.levels;
    if (l.kind === 'chip')
      drawn.chip = l.channels.flatMap((c) => ['left', 'right'].filter((side) => c[side] !== null)
        .map((side) => `${c.channel} ${side} ${c[side]}`));
    else if (l.kind === 'dsp') {
      const last = new Map(l.writes.map((w) => [w.register, w.data]));
      drawn.dsp = [...last].map(([reg, data]) => `${reg} ${data}`)
        .concat(l.masters.filter((m) => m.value !== null).map((m) => `${m.side} ${m.value}`));
    } else if (l.kind === 'sb16')
      drawn.sb16 = l.registers.filter((x) => x.level !== null).map((x) => `${x.register} ${x.level}`);
  }
  return drawn;
}

async function shown_pictures(page) {
  return page.evaluate(() => {
    const drawn = {};
    const chip = document.getElementById('card-chip');
    if (chip)
      drawn.chip = [...chip.querySelectorAll('.bar')].map((b) => `${b.dataset.channel} ${b.dataset.side} ${b.dataset.level}`);
    const dsp = document.getElementById('card-dsp');
    if (dsp)
      drawn.dsp = [...dsp.querySelectorAll('tr[data-register]')].map((t) => `${t.dataset.register} ${t.dataset.data}`)
        .concat([...dsp.querySelectorAll('tr[data-master]')].filter((t) => t.dataset.value !== '')
          .map((t) => `${t.dataset.master} ${t.dataset.value}`));
    const sb16 = document.getElementById('card-sb16');
    if (sb16)
      drawn.sb16 = [...sb16.querySelectorAll('.bar')].map((b) => `${b.dataset.register} ${b.dataset.level}`);
    return drawn;
  });
}

function expected_summaries(file, route) {
  return mixcheck_run(file, route, 'text').split('\n').filter((l) => l.includes(' sent (probe included), '));
}

// What the page shows: its list of findings, its underlines, its summaries.
async function shown(page) {
  return page.evaluate(() => {
    const list = [...document.querySelectorAll('#findings li.finding')].map((li) => ({
      head: `${li.querySelector('.where').textContent}${li.querySelector('[class^=sev-]').textContent}: ` +
            `${li.querySelector('.message').textContent} ${li.querySelector('button.code').textContent}`,
      code: li.dataset.code, route: li.dataset.route,
      from: Number(li.dataset.from), to: Number(li.dataset.to),
      notes: [...li.querySelectorAll('li.note')].map((n) => n.textContent),
      fixits: [...li.querySelectorAll('button.fixit')].map((b) => ({
        from: Number(b.dataset.from), to: Number(b.dataset.to), replacement: b.dataset.replacement })),
    }));
    const underlines = window.mixcheck_page.diagnostics().map((d) => ({ from: d.from, to: d.to, severity: d.severity, message: d.message }));
    const summaries = [...document.querySelectorAll('#summaries li')].map((li) => li.textContent);
    return { list, underlines, summaries };
  });
}

async function open_file(page, file) {
  const loads = await page.evaluate(() => window.mixcheck_page.loads());
  await page.setInputFiles('#file', file);
  await page.waitForFunction((n) => window.mixcheck_page.loads() > n, loads);
}

async function set_route(page, route) {
  await page.selectOption('#route', route);
}

// The page against mixcheck on one file and route.
async function compare(page, file, route) {
  const got = await shown(page);
  const expected = expected_findings(file, route);
  const what = `${basename(file)} --route ${route}`;
  same(`${what}: findings`, got.list, expected.map(({ underline, ...f }) => f));
  same(`${what}: underlines`, by_place(got.underlines), by_place(expected.map((f) => f.underline)));
  same(`${what}: summaries`, got.summaries, expected_summaries(file, route));
  same(`${what}: the cards' pictures`, await shown_pictures(page), expected_pictures(file, route));
  return expected;
}

// Each fix-it's button: the text with exactly its span replaced, then the
// file opened again.
async function check_fixits(page, file, route, findings) {
  const original = latin1(file);
  let n = 0;
  for (const f of findings)
    for (const fx of f.fixits) {
      const buttons = page.locator('#findings button.fixit');
      await buttons.nth(n).click();
      const text = await page.evaluate(() => window.mixcheck_page.text());
      same(`${basename(file)} --route ${route}: fix-it ${n} (${f.code})`, text,
           original.slice(0, fx.from) + fx.replacement + original.slice(fx.to));
      await open_file(page, file);
      await set_route(page, route);
      n++;
    }
}

// "Fix what needs no guess" against mixcheck --fix on a copy.
async function check_fix(page, file) {
  const copy = join(work, 'fix', basename(file));
  mkdirSync(join(work, 'fix'), { recursive: true });
  copyFileSync(file, copy);
  try {
    execFileSync(mixcheck, ['--fix', basename(copy)], { cwd: join(copy, '..'), stdio: 'pipe' });
  } catch (e) { /* a file refused keeps its bytes */ }
  await page.click('#fix');
  const text = await page.evaluate(() => window.mixcheck_page.text());
  same(`${basename(file)}: Fix what needs no guess`, text, latin1(copy));
}

function corpus_files() {
  const dirs = ['mixcheck/tests/fixtures', 'mixcheck/tests/traps', 'mixcheck/tests/fix', 'examples'];
  const files = [];
  for (const d of dirs)
    for (const name of readdirSync(join(source_dir, d)).sort())
      if (/\.mix$/i.test(name))
        files.push(join(source_dir, d, name));
  return files;
}

// fixit_routes: the routes whose fix-its are each pressed.
async function check_files(page, files, fixit_routes) {
  for (const file of files) {
    await open_file(page, file);
    for (const route of ROUTES) {
      await set_route(page, route);
      const findings = await compare(page, file, route);
      if (fixit_routes.includes(route))
        await check_fixits(page, file, route, findings);
    }
    await set_route(page, 'both');
    await check_fix(page, file);
  }
}

// A file dropped on the page is opened, under its name, as its bytes.
async function check_drop(page) {
  const file = join(source_dir, 'examples/dsp.mix');
  const loads = await page.evaluate(() => window.mixcheck_page.loads());
  const bytes = [...readFileSync(file)];
  await page.evaluate((b) => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(b)], 'DROPPED.MIX'));
    document.getElementById('faders').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, bytes);
  await page.waitForFunction((n) => window.mixcheck_page.loads() > n, loads);
  same('a file dropped on the page: its name and bytes',
       [await page.inputValue('#name'), await page.evaluate(() => window.mixcheck_page.text())],
       ['DROPPED.MIX', latin1(file)]);
}

// A code's button shows mixcheck --explain's text for it.
async function check_explain(page) {
  await open_file(page, join(source_dir, 'mixcheck/tests/fixtures/STERIO.MIX'));
  const buttons = page.locator('#findings button.code');
  for (let i = 0; i < await buttons.count(); i++) {
    const code = (await buttons.nth(i).textContent()).replace(/[[\]]/g, '');
    await buttons.nth(i).click();
    const shown = await page.textContent('#explain');
    same(`the explain button of ${code}`, shown,
         execFileSync(mixcheck, ['--explain', code], { encoding: 'latin1' }));
    const focused = await page.evaluate(() => document.activeElement.id);
    same(`the explain text of ${code} takes the focus`, focused, 'explain');
  }
}

// MASTERL's fader, focused, lights what it gives on each card: the chip's
// left master and a DSP card's channel 12, both sides.
async function check_masterl_drawn(page) {
  await page.selectOption('#example', 'STEREO.MIX');
  await page.locator('.fader[data-name="MASTERL"] input').focus();
  const lit = () => page.evaluate(() => [
    [...document.querySelectorAll('#card-chip .bar.lit')].map((e) => `${e.dataset.channel} ${e.dataset.side}`),
    [...document.querySelectorAll('#card-dsp tr.lit')].map((e) => e.dataset.channel)]);
  same('MASTERL focused: the chip\'s bars and the DSP card\'s rows lit', await lit(),
       [['MASTER left'], ['12', '12']]);
  // Still lit once its value changes and the cards are drawn again.
  await page.locator('.fader[data-name="MASTERL"] input').press('ArrowDown');
  same('MASTERL moved: still lit', await lit(), [['MASTER left'], ['12', '12']]);
  await page.locator('.fader[data-name="MASTERL"] input').blur();
  same('MASTERL left: nothing lit', await lit(), [[], []]);
}

// The chip byte build/mixload writes for the index-th entry it programs,
// on the register-port card, for the text given.
function traced_level(text, index) {
  const dir = join(work, 'trace');
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, 'faders.mix'), Buffer.from(text, 'latin1'));
  execFileSync(mixload, ['faders.mix'], { cwd: dir, stdio: 'pipe',
    env: { ...process.env, MIXLOAD_CARD: 'register', MIXLOAD_TRACE: 'trace.txt' } });
  const outs = readFileSync(join(dir, 'trace.txt'), 'latin1').split('\n')
    .filter((l) => l.startsWith('out 22f ')).map((l) => parseInt(l.slice(8), 16));
  // The probe, then the mode byte, then one byte per entry programmed.
  return (outs[2 + index] >> 4) & 7;
}

async function fader_state(page, f) {
  return page.evaluate(([n, bar]) => {
    const box = document.querySelector(`.fader[data-name="${n}"]`);
    const drawn = document.querySelector(`#card-chip .bar[data-channel="${bar[0]}"][data-side="${bar[1]}"]`);
    const text = window.mixcheck_page.text();
    const line = text.split('\n').find((l) => l.startsWith(`${n} `));
    return { input: Number(box.querySelector('input').value), shown: Number(box.dataset.value),
             level: Number(box.dataset.level), drawn: Number(drawn.dataset.level),
             in_text: Number(line.slice(n.length + 1)) };
  }, [f.name, f.bar]);
}

// The faders of STEREO.MIX, by the entry's place among those the chip gets
// (SPK is not written), FMR first: the quick run's, a right side.
const FADERS = [
  { name: 'FMR', written: 1, max: 24, bar: ['FM', 'right'] },
  { name: 'FML', written: 0, max: 24, bar: ['FM', 'left'] },
  { name: 'MASTERL', written: 10, max: 255, bar: ['MASTER', 'left'] },
];

async function check_faders(page, quick) {
  await page.selectOption('#example', 'STEREO.MIX');
  for (const f of quick ? FADERS.slice(0, 1) : FADERS) {
    const input = page.locator(`.fader[data-name="${f.name}"] input`);
    const label = await input.getAttribute('aria-label');
    checks++;
    if (!label || !label.startsWith(f.name))
      fail(`${f.name}: the fader has no label that names it (${label})`);
    const moves = [
      { how: 'ArrowUp', act: () => input.press('ArrowUp') },
      { how: 'ArrowDown twice', act: async () => { await input.press('ArrowDown'); await input.press('ArrowDown'); } },
      { how: 'End', act: () => input.press('End') },
      { how: 'Home', act: () => input.press('Home') },
      { how: 'drag to two thirds', act: async () => {
          await input.scrollIntoViewIfNeeded();
          const box = await input.boundingBox();
          const at = Number(await input.inputValue()) / f.max;
          const y = box.y + box.height / 2;
          await page.mouse.move(box.x + 8 + (box.width - 16) * at, y);
          await page.mouse.down();
          for (let step = 1; step <= 5; step++)
            await page.mouse.move(box.x + 8 + (box.width - 16) * (at + (2 / 3 - at) * step / 5), y);
          await page.mouse.up();
        } },
    ];
    let before = (await fader_state(page, f)).input;
    for (const m of quick ? [moves[0], moves[4]] : moves) {
      await input.focus();
      await m.act();
      const s = await fader_state(page, f);
      const text = await page.evaluate(() => window.mixcheck_page.text());
      const level = traced_level(text, f.written);
      same(`${f.name} ${m.how} (from ${before}): value in the text, shown, and level shown and drawn`,
           [s.in_text, s.shown, s.level, s.drawn], [s.input, s.input, level, level]);
      checks++;
      if (s.input === before && m.how !== 'Home')
        fail(`${f.name} ${m.how}: the fader did not move from ${before}`);
      before = s.input;
    }
  }
}

async function saved(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
  const path = await download.path();
  return { name: download.suggestedFilename(), bytes: readFileSync(path).toString('latin1') };
}

async function check_saving(page) {
  const stereo = join(source_dir, 'examples/stereo.mix');
  await open_file(page, stereo);
  await page.fill('#name', '');
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type('\n');
  let s = await saved(page);
  same('Save as: the name when none is given, and the bytes as edited, line ends as they were',
       [s.name, s.bytes], ['SETUP.MIX', latin1(stereo) + '\n']);
  await page.waitForSelector('#crlf');
  await page.click('#crlf');
  s = await saved(page);
  same('Save as after "Use CR LF line ends"', s.bytes, (latin1(stereo) + '\n').replace(/\n/g, '\r\n'));
  await page.fill('#name', 'MINE.MIX');
  s = await saved(page);
  same('Save as: the name given', s.name, 'MINE.MIX');
}

// A reload, or going to another address, with an edit asks first;
// without one it does not.
async function check_leaving(browser, quick, main) {
  for (const how of quick ? ['reload'] : ['reload', 'leave']) {
    for (const edited of quick ? [true] : [false, true]) {
      const page = quick ? main : await watched_page(browser);
      if (quick)
        page.removeAllListeners('dialog');
      await page.locator('.cm-content').click();
      if (edited)
        await page.keyboard.type('x');
      let asked = false;
      const dialog = new Promise((done) => {
        page.on('dialog', (d) => { asked = asked || d.type() === 'beforeunload'; d.accept(); done(); });
        setTimeout(done, 400);
      });
      if (how === 'reload')
        await page.reload();
      else
        await page.goto('about:blank').catch(() => {});
      await dialog;
      same(`${how} ${edited ? 'with' : 'without'} an edit: asked first`, asked, edited);
      if (!page.isClosed() && !quick)
        await page.close();
    }
  }
}

// The time from a keystroke to the underlines and faders, as the page
// measures it, over a few edits.
async function edit_times(page, text, file_name) {
  const file = join(work, file_name);
  writeFileSync(file, Buffer.from(text, 'latin1'));
  await open_file(page, file);
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+Home');
  const took = [];
  for (let i = 0; i < 12; i++) {
    const before = await page.evaluate(() => window.mixcheck_page.times.length);
    await page.keyboard.press(i % 2 ? 'Backspace' : ' ');
    await page.waitForFunction((n) => window.mixcheck_page.times.length > n, before);
    took.push(await page.evaluate(() => window.mixcheck_page.times.at(-1)));
  }
  took.sort((a, b) => a - b);
  return { median: took[6], worst: took.at(-1) };
}

function sixteen_kb() {
  let text = latin1(join(source_dir, 'examples/stereo.mix'));
  const filler = '; a comment line to make the file larger\n';
  while (text.length + filler.length <= 16384)
    text += filler;
  return text;
}

const requests = [];

async function watched_page(browser) {
  const page = await browser.newPage({ acceptDownloads: true, viewport: { width: 1280, height: 900 } });
  page.on('request', (r) => {
    const url = r.url();
    if (url !== page_url && !url.startsWith('data:') && !url.startsWith('blob:'))
      requests.push(url);
  });
  page.setDefaultTimeout(5000);
  page.on('pageerror', (e) => fail(`page error: ${e.message}`));
  await page.goto(page_url);
  await page.waitForSelector('body[data-ready=yes]');
  return page;
}

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium',
                                        args: ['--no-sandbox', '--disable-gpu'] });
try {
  const page = await watched_page(browser);
  ROUTES = await page.evaluate(() => [...document.querySelectorAll('#route option')].map((o) => o.value));
  same('the routes the page offers, both first', ROUTES.slice(0, 3), ['both', 'register', 'dsp']);
  // Opening a file over an edit asks first; the tests take the new file.
  page.on('dialog', (d) => d.accept());
  if (mode === 'corpus') {
    const files = corpus_files();
    await check_files(page, files, ROUTES);
    console.log(`${files.length} files compared with mixcheck --format json on ${ROUTES.length} routes`);
  } else if (mode === 'quick') {
    await check_files(page, [join(source_dir, 'mixcheck/tests/fixtures/STERIO.MIX')], ['both']);
    await check_faders(page, true);
    await check_explain(page);
    await check_saving(page);
    await check_leaving(browser, true, page);
  } else {
    const some = ['mixcheck/tests/fixtures/STERIO.MIX', 'mixcheck/tests/traps/MX113.mix',
                  'mixcheck/tests/fix/case_crlf.mix', 'examples/mono.mix'].map((f) => join(source_dir, f));
    await check_files(page, some, ROUTES);
    await check_faders(page, false);
    await check_masterl_drawn(page);
    await check_drop(page);
    await check_saving(page);
    await check_leaving(browser, false);
    const stereo = await edit_times(page, latin1(join(source_dir, 'examples/stereo.mix')), 'STEREO.MIX');
    const large = await edit_times(page, sixteen_kb(), 'LARGE.MIX');
    console.log(`edit to underlines and faders: STEREO.MIX median ${stereo.median.toFixed(2)} ms ` +
                `(worst ${stereo.worst.toFixed(2)}), 16 KB file median ${large.median.toFixed(2)} ms ` +
                `(worst ${large.worst.toFixed(2)})`);
    await open_file(page, join(source_dir, 'mixcheck/tests/fixtures/STERIO.MIX'));
    await page.waitForSelector('#crlf:not([disabled]), #crlf-not-offered');
    await page.screenshot({ path: join(work, 'mixcheck-page.png'), fullPage: true });
  }
  await page.close();
} finally {
  await browser.close();
}
same('requests but the page\'s own, data: and blob:', requests, []);
console.log(`${checks} checks, ${failures} failed`);
process.exit(failures ? 1 : 0);
