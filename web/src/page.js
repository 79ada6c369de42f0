// The page: an editor on the mix file's bytes, the core's findings as
// underlines and a list, the routes' summaries, a picture of what each
// card gets, a fader per entry, --fix, --explain, and saving the bytes.
//
// The editor holds the file as bytes: each character is one byte (its
// code point, as the core's JSON gives file text), and only LF splits its
// lines, so that a CR stays a character of the text and every offset of
// the core's JSON is an offset of the editor's text.

import { EditorState } from '@codemirror/state';
import { EditorView, keymap, lineNumbers, highlightSpecialChars, drawSelection } from '@codemirror/view';
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { lintGutter, lintKeymap, setDiagnostics, forEachDiagnostic } from '@codemirror/lint';
import { load_core } from './core.js';
import { draw_cards } from './cards.js';
import { element } from './dom.js';
import { chip_place, entry_kind, file_entries } from './entries.js';

const $ = (id) => document.getElementById(id);
const DEFAULT_NAME = 'SETUP.MIX';
const SEVERITY = { error: 'error', warning: 'warning', remark: 'info' };

let core = null;
let view = null;
let routes = [];            // [{route, title}], as the core names them
let result = null;          // the last check's file object
let saved_text = '';        // the text as opened or last saved
let fader_rows = [];
let fader_names = null;
let focused_row = null;     // the fader with the focus, whose drawings are lit
let crlf_timer = 0;
let loads = 0;
const times = [];

function to_bytes(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++)
    bytes[i] = text.charCodeAt(i);
  return bytes;
}

function from_bytes(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 8192)
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  return text;
}

// What a user types beyond Latin-1 goes in as its UTF-8 bytes, as a text
// editor would save it.
function utf8_bytes(text) {
  return from_bytes(new TextEncoder().encode(text));
}

const bytes_only = EditorState.transactionFilter.of((tr) => {
  if (!tr.docChanged)
    return tr;
  let wide = false;
  tr.changes.iterChanges((fa, ta, fb, tb, inserted) => {
    if (/[^\x00-\xff]/.test(inserted.toString()))
      wide = true;
  });
  if (!wide)
    return tr;
  const changes = [];
  let end = 0, shift = 0;
  tr.changes.iterChanges((fa, ta, fb, tb, inserted) => {
    const text = utf8_bytes(inserted.toString());
    changes.push({ from: fa, to: ta, insert: text });
    shift += text.length - (ta - fa);
    end = ta + shift;
  });
  return { changes, selection: { anchor: end }, scrollIntoView: true };
});

function text() {
  return view.state.doc.toString();
}

function name() {
  return $('name').value.trim() || DEFAULT_NAME;
}

function route_title(route) {
  const r = routes.find((x) => x.route === route);
  return r ? r.title : route;
}

function plural(n, word) {
  return `${n} ${word}${n === 1 ? '' : 's'}`;
}

// The summary line mixcheck prints for a route.
function summary_line(path, r) {
  return `${path}: ${r.title}: ${plural(r.bytes_sent, 'byte')} sent (probe included), ` +
    `${plural(r.echo_lines, 'echo line')}, ${plural(r.warnings, 'warning')}, ` +
    `${plural(r.errors, 'error')}, ${plural(r.remarks, 'remark')}`;
}

function finding_head(f) {
  const parts = [f.severity];
  if (f.route)
    parts.push(route_title(f.route));
  if (f.entry !== null)
    parts.push(f.entry);
  parts.push(f.message);
  return parts.join(': ');
}

function where(f) {
  return f.span ? `${f.span.start.line}:${f.span.start.column}` : 'file';
}

function apply_fixit(fx) {
  view.dispatch({
    changes: { from: fx.span.start.offset, to: fx.span.end.offset, insert: fx.replacement },
    userEvent: 'input.fixit',
  });
  view.focus();
}

function fixit_label(fx) {
  return fx.replacement === '' ? 'Delete it' : `Replace with “${fx.replacement}”`;
}

function code_button(code) {
  return element('button', { type: 'button', class: 'code', 'aria-label': `Explain ${code}`,
                             onclick: () => explain(code) }, `[${code}]`);
}

function diagnostics_of(file, length) {
  return file.findings.map((f) => {
    let from = f.span ? Math.min(f.span.start.offset, length) : 0;
    let to = f.span ? Math.min(f.span.end.offset, length) : 0;
    // The editor draws no point at the very end of the text: such a
    // finding's point is put before the last byte.
    if (from === to && to === length && length > 0)
      from = to = length - 1;
    return {
      from, to,
      severity: SEVERITY[f.severity],
      source: f.code,
      message: `${finding_head(f)} [${f.code}]`,
      renderMessage: () => element('div', {},
        element('div', {}, `${finding_head(f)} `, code_button(f.code)),
        f.notes.length ? element('ul', {}, ...f.notes.map((n) => element('li', {}, n.message))) : null),
      actions: f.fixits.map((fx) => ({ name: fixit_label(fx), apply: () => apply_fixit(fx) })),
    };
  });
}

function draw_findings(file) {
  const list = $('findings');
  list.replaceChildren(...file.findings.map((f) => element('li', {
      class: 'finding',
      dataset: {
        code: f.code, severity: f.severity, route: f.route || '', entry: f.entry === null ? '' : f.entry,
        from: f.span ? f.span.start.offset : -1, to: f.span ? f.span.end.offset : -1,
      },
    },
    element('span', { class: 'where' }, `${where(f)}: `),
    element('span', { class: `sev-${f.severity}` }, f.severity), ': ',
    element('span', { class: 'message' }, finding_head(f).slice(f.severity.length + 2)), ' ',
    code_button(f.code),
    f.notes.length ? element('ul', {}, ...f.notes.map((n) => element('li', { class: 'note' }, n.message))) : null,
    ...f.fixits.map((fx) => element('button', {
      type: 'button', class: 'fixit',
      dataset: { from: fx.span.start.offset, to: fx.span.end.offset, replacement: fx.replacement },
      onclick: () => apply_fixit(fx),
    }, fixit_label(fx))))));
  if (!file.findings.length)
    list.replaceChildren(element('li', { class: 'none' }, 'No findings.'));
  if (file.not_kept && file.not_kept.length)
    list.append(element('li', { class: 'not-kept' },
      file.not_kept.map((n) => `${n.count} more ${n.code} not shown`).join('; ')));
}

function draw_summaries(file, path) {
  $('summaries').replaceChildren(...(file.checked ? file.routes : []).map((r) =>
    element('li', { dataset: { route: r.route } }, summary_line(path, r))));
  if (!file.checked)
    $('summaries').replaceChildren(element('li', {}, `${path}: ${file.problem}`));
}

// The faders: one per entry with a number, kept as they are while the
// entries stay the same, so that one being dragged keeps its focus.
function draw_faders(file, doc) {
  const entries = file.checked ? file_entries(file, doc) : [];
  const names = entries.map((e) => e.name).join(' ');
  if (names !== fader_names) {
    fader_names = names;
    fader_rows = entries.map((e, i) => make_fader(e, i));
    $('faders').replaceChildren(...fader_rows.map((r) => r.box));
    if (!entries.length)
      $('faders').replaceChildren(element('p', { class: 'hint' }, 'No entry with a number to set.'));
  }
  entries.forEach((e, i) => update_fader(fader_rows[i], e));
}

function make_fader(e, i) {
  const id = `fader-${i}`;
  const kind = entry_kind(e.name);
  const input = element('input', { type: 'range', id, min: 0, max: kind.max, step: 1 });
  const value = element('output', { for: id, class: 'value' });
  const level = element('output', { for: id, class: 'level' });
  const label = element('label', { for: id }, e.name);
  const shown = element('span', {}, value, ' · ', level);
  const box = element('div', { class: 'fader', dataset: { name: e.name } }, label, input, shown);
  const row = { box, input, value, level, entry: e };
  input.addEventListener('input', () => set_entry_value(row, Number(input.value)));
  input.addEventListener('focus', () => {
    focused_row = row;
    highlight(row.entry, true);
  });
  input.addEventListener('blur', () => {
    focused_row = null;
    highlight(row.entry, false);
  });
  return row;
}

function update_fader(row, e) {
  row.entry = e;
  const kind = entry_kind(e.name);
  if (Number(row.input.value) !== e.value || row.input.value === '')
    row.input.value = String(Math.max(0, Math.min(kind.max, e.value)));
  row.value.textContent = String(e.value);
  row.level.textContent = e.chip;
  row.box.lastChild.title = `${e.value} · ${e.chip}`;
  row.box.dataset.value = e.value;
  row.box.dataset.level = e.chip_level === null ? '' : e.chip_level;
  row.input.setAttribute('aria-label', `${e.name}, line ${e.line}, ${kind.what} 0 to ${kind.max}`);
  row.input.setAttribute('aria-valuetext', `${e.value}, ${e.chip}`);
}

function set_entry_value(row, value) {
  const e = row.entry;
  view.dispatch({ changes: { from: e.value_from, to: e.value_to, insert: String(value) },
                  userEvent: 'input.fader' });
}

// The drawings of one entry's value on each card: MASTERL's are the
// chip's left master and a DSP card's channel 12.
function highlight(e, on) {
  const place = chip_place(e.name);
  const chip = place && e.chip_level !== null
    ? [...document.querySelectorAll(`#card-chip .bar[data-channel="${place[0]}"][data-side="${place[1]}"]`)] : [];
  for (const el of [...chip, ...document.querySelectorAll(`[data-from-offset="${e.offset}"]`)])
    el.classList.toggle('lit', on);
}

function check_now() {
  const doc = text();
  const path = name();
  const report = core.check(to_bytes(doc), $('route').value, path);
  const file = report.files[0];
  result = file;
  view.dispatch(setDiagnostics(view.state, file.checked ? diagnostics_of(file, doc.length) : []));
  draw_findings(file.checked ? file : { findings: [] });
  draw_summaries(file, path);
  draw_cards($('cards'), file.checked ? file : null, route_title);
  draw_faders(file, doc);
  // The cards are drawn anew: what the focused fader gives is lit again.
  if (focused_row && fader_rows.includes(focused_row))
    highlight(focused_row.entry, true);
  schedule_line_ends();
}

// Checks the text and times it, from the edit to the faders drawn.
function check_timed(started) {
  try {
    check_now();
  } catch (e) {
    $('status').textContent = `The checker failed: ${e.message || e}`;
    return;
  }
  const took = performance.now() - started;
  times.push(took);
  $('status').textContent = `Checked in ${took.toFixed(1)} ms.` + (is_edited() ? ' Edited.' : '');
}

// CR LF line ends are a change of the page's own: offered as a fix-it
// only when the file's findings stay the same with them.
const PLACES = new Set(['span', 'position', 'source', 'shift_at', 'read_index']);

function findings_sign(file) {
  if (!file.checked)
    return '';
  return JSON.stringify([file.findings, file.routes],
                        (key, value) => (PLACES.has(key) ? undefined : value));
}

// After the edits pause: the offer stays as it was until then, in room of
// its own, so that nothing below it moves under a fader being dragged.
function schedule_line_ends() {
  clearTimeout(crlf_timer);
  $('crlf')?.setAttribute('disabled', '');
  crlf_timer = setTimeout(offer_crlf, 120);
}

function offer_crlf() {
  const doc = text();
  const box = $('line-ends');
  if (!/\r(?!\n)|(^|[^\r])\n/.test(doc) || !result || !result.checked) {
    box.replaceChildren();
    return;
  }
  const crlf = doc.replace(/\r\n|\r|\n/g, '\r\n');
  const other = core.check(to_bytes(crlf), $('route').value, name()).files[0];
  if (findings_sign(other) !== findings_sign(result)) {
    box.replaceChildren(element('p', { class: 'hint', id: 'crlf-not-offered' },
      'CR LF line ends would change what a card gets or the findings: not offered.'));
    return;
  }
  box.replaceChildren(element('p', { class: 'hint' }, 'Line ends: this file has LF or CR ones; DOS editors write CR LF. ',
    element('button', { type: 'button', id: 'crlf', class: 'fixit', onclick: () => {
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: crlf }, userEvent: 'input.crlf' });
      view.focus();
    } }, 'Use CR LF line ends')));
}

function is_edited() {
  return view && text() !== saved_text;
}

function load_text(doc, file_name) {
  $('name').value = file_name;
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: doc } });
  saved_text = doc;
  loads++;
  $('fix-output').hidden = true;
  check_timed(performance.now());
}

function open_file(file) {
  file.arrayBuffer().then((buffer) => {
    if (is_edited() && !confirm('Throw away the edits to this file?'))
      return;
    load_text(from_bytes(new Uint8Array(buffer)), file.name);
  });
}

function fix_all() {
  const fixed = core.fix(to_bytes(text()), name());
  const out = $('fix-output');
  out.textContent = fixed.lines;
  out.hidden = false;
  if (fixed.fixed)
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: from_bytes(fixed.fixed) },
                    userEvent: 'input.fix' });
}

function save_as() {
  const bytes = to_bytes(text());
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const a = element('a', { href: url, download: name() });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
  saved_text = text();
  $('status').textContent = `Saved as ${name()}.`;
}

function explain(code) {
  const e = core.explain(code);
  $('explain-title').textContent = `mixcheck --explain ${code}`;
  $('explain').textContent = e.text;
  $('explain-box').hidden = false;
  $('explain').focus();
}

function special_char(code, description, placeholder) {
  const span = element('span', { class: code === 13 ? 'cm-specialChar cr' : 'cm-specialChar',
                                 title: description, 'aria-label': description });
  span.textContent = code === 13 ? 'CR' : placeholder;
  return span;
}

async function start() {
  core = await load_core();
  routes = core.routes();
  const route = $('route');
  route.replaceChildren(element('option', { value: 'both' }, 'both'),
    ...routes.map((r) => element('option', { value: r.route }, `${r.route}: ${r.title}`)));
  view = new EditorView({
    parent: $('editor'),
    state: EditorState.create({
      doc: '',
      extensions: [
        EditorState.lineSeparator.of('\n'),
        bytes_only,
        lineNumbers(),
        highlightSpecialChars({ render: special_char, addSpecialChars: /\r/ }),
        drawSelection(),
        history(),
        lintGutter(),
        keymap.of([...defaultKeymap, ...historyKeymap, ...lintKeymap]),
        EditorView.contentAttributes.of({ 'aria-label': 'The mix file' }),
      ],
    }),
    dispatchTransactions(trs, v) {
      const started = performance.now();
      v.update(trs);
      if (trs.some((tr) => tr.docChanged))
        check_timed(started);
    },
  });
  $('open').addEventListener('click', () => $('file').click());
  $('file').addEventListener('change', () => {
    if ($('file').files.length)
      open_file($('file').files[0]);
    $('file').value = '';
  });
  $('example').addEventListener('change', () => {
    const chosen = $('example').value;
    $('example').value = '';
    if (!chosen || (is_edited() && !confirm('Throw away the edits to this file?')))
      return;
    load_text(JSON.parse($('examples').textContent)[chosen], chosen);
  });
  route.addEventListener('change', () => check_timed(performance.now()));
  $('name').addEventListener('change', () => check_timed(performance.now()));
  $('fix').addEventListener('click', fix_all);
  $('save').addEventListener('click', save_as);
  $('explain-close').addEventListener('click', () => { $('explain-box').hidden = true; });
  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    if (e.dataTransfer.files.length)
      open_file(e.dataTransfer.files[0]);
  });
  window.addEventListener('beforeunload', (e) => {
    if (is_edited()) {
      e.preventDefault();
      e.returnValue = '';
    }
  });
  load_text(JSON.parse($('examples').textContent)['STEREO.MIX'], 'STEREO.MIX');
  // For the page's tests: what the editor underlines, and the times.
  window.mixcheck_page = {
    times,
    diagnostics() {
      const found = [];
      forEachDiagnostic(view.state, (d, from, to) => found.push({ from, to, severity: d.severity, message: d.message }));
      return found;
    },
    text,
    loads: () => loads,
    result: () => result,
  };
  document.body.dataset.ready = 'yes';
}

start().catch((e) => {
  $('status').textContent = `The checker could not start: ${e.message || e}`;
});
