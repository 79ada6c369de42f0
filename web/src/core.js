// The checker's core (mixcheck_core.js, em++'s output) behind plain calls:
// bytes in, the core's JSON, --fix's bytes or --explain's text out.

const utf8 = new TextDecoder('utf-8');

export async function load_core() {
  const m = await globalThis.mixcheck_core();
  const input = m._input_buffer();
  const input_size = m._input_size();

  function put(bytes) {
    m.HEAPU8.set(bytes.subarray(0, Math.min(bytes.length, input_size)), input);
  }
  function output() {
    const length = m._out_length();
    if (length < 0)
      throw new Error('the checker\'s output did not fit its buffer');
    const at = m._out_text();
    return utf8.decode(m.HEAPU8.subarray(at, at + length));
  }
  return {
    // The JSON document of mixcheck --format json --verbose --levels.
    check(bytes, route, name) {
      put(bytes);
      m.ccall('check_bytes', 'number', ['number', 'string', 'string'], [bytes.length, route, name]);
      return JSON.parse(output());
    },
    routes() {
      m._check_all_routes();
      return JSON.parse(output()).files[0].routes.map((r) => ({ route: r.route, title: r.title }));
    },
    // mixcheck --fix: its status, its lines, and the mended bytes (null
    // when it changed nothing).
    fix(bytes, name) {
      put(bytes);
      const status = m.ccall('fix_bytes', 'number', ['number', 'string'], [bytes.length, name]);
      const lines = output();
      const size = m._fixed_size();
      const at = m._fixed_bytes();
      const fixed = size < 0 ? null : m.HEAPU8.slice(at, at + size);
      return { status, lines, fixed };
    },
    explain(code) {
      const status = m.ccall('explain_code', 'number', ['string'], [code]);
      return { status, text: output() };
    },
  };
}
