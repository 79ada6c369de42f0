// The file's entries that a fader can set: each entry a route read or
// left unread, by its name, with the number written after it and what
// each card gets from it.

const KINDS = [
  { what: 'channel', max: 24,
    names: ['FML', 'FMR', 'DACL', 'DACR', 'MICL', 'MICR', 'SPK', 'AUXL', 'AUXR', 'CDROML',
            'CDROMR', 'CH12'] },
  { what: 'master', max: 255, names: ['MASTERL', 'MASTERR'] },
];

// Where each entry's level shows on the chip's picture.
const CHIP_PLACES = {
  FML: ['FM', 'left'], FMR: ['FM', 'right'], DACL: ['DAC', 'left'], DACR: ['DAC', 'right'],
  MICL: ['MIC', 'left'], MICR: ['MIC', 'right'], AUXL: ['AUX', 'left'], AUXR: ['AUX', 'right'],
  CDROML: ['CDROM', 'left'], CDROMR: ['CDROM', 'right'], MASTERL: ['MASTER', 'left'],
  MASTERR: ['MASTER', 'right'],
};

export function chip_place(name) {
  return CHIP_PLACES[name.toUpperCase()] || null;
}

export function entry_kind(name) {
  const upper = name.toUpperCase();
  return KINDS.find((k) => k.names.includes(upper)) || null;
}

const SPACE = /[ \t\n\v\f\r]/;

// The number after the name at offset: its place and value, or null when
// no number follows it as a word of its own.
function number_after(doc, offset, name) {
  if (doc.substr(offset, name.length) !== name)
    return null;
  let from = offset + name.length;
  while (from < doc.length && SPACE.test(doc[from]))
    from++;
  let to = from;
  if (doc[to] === '+' || doc[to] === '-')
    to++;
  const digits = to;
  while (to < doc.length && doc[to] >= '0' && doc[to] <= '9')
    to++;
  if (to === digits || (to < doc.length && !SPACE.test(doc[to])))
    return null;
  return { from, to, value: parseInt(doc.slice(from, to), 10) };
}

function route(file, name) {
  return file.routes.find((r) => r.route === name) || null;
}

// What the chip gets from the entry at offset, in words, and its level.
function chip_of(file, offset) {
  const r = route(file, 'register');
  if (!r)
    return { level: null, text: '' };
  const read = (r.reads || []).find((x) => x.read_index > 0 && x.span.start.offset === offset);
  if (!read)
    return { level: null, text: 'the chip never reads it' };
  if (read.chip_level === undefined)
    return { level: null, text: `chip: ${read.action}` };
  return { level: read.chip_level, text: `chip level ${read.chip_level}` };
}

// What a card without the chip gets from it: the channels it sets, the
// masters it gives.
function dsp_of(file, offset) {
  const r = route(file, 'dsp');
  if (!r || !r.levels || r.levels.kind !== 'dsp')
    return '';
  const channels = new Set();
  for (const w of r.levels.writes)
    if (w.from && w.from.position.offset === offset)
      channels.add(w.channel);
  const parts = [...channels].map((c) => `DSP channel ${c}`);
  const masters = r.levels.masters.filter((m) => m.value !== null && m.from &&
                                                 m.from.position.offset === offset);
  if (masters.length)
    parts.push(`DSP ${masters.map((m) => m.side).join(' and ')} master`);
  return parts.join(', ');
}

export function file_entries(file, doc) {
  const found = new Map();
  const add = (offset, line, entry) => {
    const name = entry.split(' ')[0];
    if (found.has(offset) || !entry_kind(name))
      return;
    const number = number_after(doc, offset, name);
    if (!number)
      return;
    const chip = chip_of(file, offset);
    const dsp = dsp_of(file, offset);
    found.set(offset, {
      name, offset, line, value: number.value, value_from: number.from, value_to: number.to,
      chip_level: chip.level, chip: [chip.text, dsp].filter((t) => t).join('; '),
    });
  };
  for (const r of file.routes) {
    for (const read of r.reads || [])
      if (read.read_index > 0 && read.entry !== null)
        add(read.span.start.offset, read.span.start.line, read.entry);
    for (const u of r.unread || [])
      add(u.span.start.offset, u.span.start.line, u.entry);
  }
  return [...found.values()].sort((a, b) => a.offset - b.offset);
}
