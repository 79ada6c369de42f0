// The picture of what each card gets, from the routes' --levels tables:
// the chip's level per channel and side, a DSP card's last byte per
// register and its two masters, an SB16's level per mixer register. What a
// route never set is not drawn.

import { element as el } from './dom.js';

const CHIP_MAX = 7;
const MASTER_MAX = 255;

function hex(n) {
  return n.toString(16).padStart(2, '0');
}

function vertical_bar(label, level, max, extra) {
  const bar = el('div', { class: `bar${extra ? ` ${extra}` : ''}`, role: 'img',
                          'aria-label': `${label}: level ${level} of ${max}` });
  bar.append(el('div', { class: 'fill', style: `height:${(100 * level / max).toFixed(1)}%` }));
  return bar;
}

function horizontal_bar(value, max) {
  return el('span', { class: 'hbar', 'aria-hidden': 'true' },
            el('span', { style: `width:${(100 * value / max).toFixed(1)}%` }));
}

function chip_card(levels, title) {
  const strips = el('div', { class: 'strips' });
  for (const c of levels.channels) {
    const pair = el('div', { class: 'pair' });
    for (const side of ['left', 'right']) {
      if (c[side] === null)
        continue;
      const bar = vertical_bar(`${c.channel} ${side}`, c[side], CHIP_MAX,
                               c.channel === 'MASTER' ? 'master' : '');
      Object.assign(bar.dataset, { channel: c.channel, side, level: c[side] });
      pair.append(bar);
    }
    const shown = c.left !== null || c.right !== null;
    strips.append(el('div', { class: 'strip', dataset: { channel: c.channel } },
      shown ? pair : el('div', { class: 'unset' }, 'not set'),
      el('div', {}, c.channel),
      el('div', {}, [c.left, c.right].filter((v) => v !== null).join(' / '))));
  }
  return el('div', { class: 'card', id: 'card-chip', dataset: { kind: 'chip' } },
    el('h3', {}, `A card with the chip (${title}): levels 0 to ${CHIP_MAX}`),
    el('p', { class: 'hint' }, `mode: ${levels.mode === null ? 'not set' : levels.mode}`),
    strips);
}

function from_text(from) {
  return from ? `${from.entry} (line ${from.position.line})` : '';
}

function dsp_card(levels, title) {
  // The byte each register last received: its last row in the table.
  const last = new Map();
  for (const w of levels.writes)
    last.set(w.register, w);
  const rows = [...last.values()].map((w) => el('tr', {
      dataset: { register: w.register, data: w.data, channel: w.channel,
                 fromOffset: w.from ? w.from.position.offset : '' } },
    el('td', {}, hex(w.register)),
    el('td', {}, hex(w.data), ' ', horizontal_bar(w.data, 255)),
    el('td', {}, w.row === null ? '?' : String(w.row)),
    el('td', {}, `channel ${w.channel}${w.right ? ' right' : ''}`),
    el('td', {}, from_text(w.from))));
  const masters = levels.masters.map((m) => el('tr', {
      dataset: { master: m.side, value: m.value === null ? '' : m.value,
                 fromOffset: m.from ? m.from.position.offset : '' } },
    el('td', {}, `master ${m.side}`),
    el('td', { colspan: 3 }, m.value === null ? 'not set'
      : el('span', {}, String(m.value), ' ', horizontal_bar(m.value, MASTER_MAX))),
    el('td', {}, m.value === null ? '' : `${m.source}${m.from ? `: ${from_text(m.from)}` : ''}`)));
  return el('div', { class: 'card', id: 'card-dsp', dataset: { kind: 'dsp' } },
    el('h3', {}, `A card without the chip (${title}): what each register byte last received`),
    el('p', { class: 'hint' }, `output: ${levels.output === null ? 'not set' : levels.output}`),
    el('table', { class: 'dsp' },
      el('thead', {}, el('tr', {}, ...['register', 'data', 'row', 'channel', 'from'].map((h) => el('th', {}, h)))),
      el('tbody', {}, ...rows, ...masters)));
}

// The SB16's level registers as MIXLOAD /16 writes them, by their index.
const SB16_NAMES = {
  0x30: 'master left', 0x31: 'master right', 0x32: 'DAC left', 0x33: 'DAC right',
  0x34: 'FM left', 0x35: 'FM right', 0x36: 'CD left', 0x37: 'CD right',
  0x38: 'line left', 0x39: 'line right', 0x3a: 'mic', 0x3b: 'PC speaker',
};

function sb16_card(levels, title) {
  const strips = el('div', { class: 'strips' });
  for (const r of levels.registers) {
    const name = SB16_NAMES[r.register] || `${hex(r.register)}h`;
    const drawn = r.level === null ? el('div', { class: 'unset' }, 'not set')
      : vertical_bar(`${name} (${hex(r.register)}h)`, r.level, r.top, '');
    if (r.level !== null)
      Object.assign(drawn.dataset, { register: r.register, level: r.level, byte: r.byte,
                                     fromOffset: r.from ? r.from.position.offset : '' });
    strips.append(el('div', { class: 'strip', dataset: { register: r.register } },
      drawn, el('div', {}, `${hex(r.register)}h`), el('div', {}, name),
      el('div', {}, r.level === null ? '' : `${r.level} of ${r.top}`)));
  }
  return el('div', { class: 'card', id: 'card-sb16', dataset: { kind: 'sb16' } },
    el('h3', {}, `An SB16 with MIXLOAD /16 (${title}): each mixer register's level`), strips);
}

// Any other table the core gives: its registers and levels as they are.
function other_card(levels, title) {
  const rows = [];
  for (const [key, value] of Object.entries(levels))
    if (Array.isArray(value))
      for (const v of value)
        rows.push(el('tr', {}, ...Object.values(v).map((x) =>
          el('td', {}, typeof x === 'object' && x !== null ? (x.entry || '') : String(x)))));
  return el('div', { class: 'card', id: `card-${levels.kind}`, dataset: { kind: levels.kind } },
    el('h3', {}, title), el('table', { class: 'dsp' }, el('tbody', {}, ...rows)));
}

const DRAW = { chip: chip_card, dsp: dsp_card, sb16: sb16_card };

export function draw_cards(box, file, route_title) {
  if (!file) {
    box.replaceChildren(el('p', { class: 'hint' }, 'Not checked.'));
    return;
  }
  box.replaceChildren(...file.routes.filter((r) => r.levels).map((r) =>
    (DRAW[r.levels.kind] || other_card)(r.levels, route_title(r.route))));
}
