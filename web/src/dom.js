// element(TAG, PROPS, ...CHILDREN): a new element. PROPS sets attributes;
// "class" and "dataset" go to their properties, and a key "onEVENT"
// adds its value as a listener for EVENT. Null and undefined children
// are left out.

export function element(tag, props = {}, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(props)) {
    if (k === 'dataset')
      Object.assign(e.dataset, v);
    else if (k.startsWith('on'))
      e.addEventListener(k.slice(2), v);
    else if (k === 'class')
      e.className = v;
    else
      e.setAttribute(k, v);
  }
  for (const c of children)
    if (c !== null && c !== undefined)
      e.append(c);
  return e;
}
