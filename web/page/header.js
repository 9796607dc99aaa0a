// The size a picture file declares in its header, read before the browser decodes it, so that
// a picture the program refuses is refused before its pixels are made. Knows PNG, GIF, BMP,
// JPEG, WebP and ICO; null for anything else (the decoder then decides).
'use strict';

function pictureHeaderSize(buffer) {
  const b = new Uint8Array(buffer);
  const v = new DataView(buffer);
  const has = (n) => b.length >= n;
  const starts = (...sig) => has(sig.length) && sig.every((x, i) => b[i] === x);
  if (starts(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a) && has(24))
    return {width: v.getUint32(16), height: v.getUint32(20)};
  if ((starts(0x47, 0x49, 0x46, 0x38, 0x37, 0x61) || starts(0x47, 0x49, 0x46, 0x38, 0x39, 0x61)) && has(10))
    return {width: v.getUint16(6, true), height: v.getUint16(8, true)};
  if (starts(0x42, 0x4d) && has(26)) {
    const infoSize = v.getUint32(14, true);
    if (infoSize === 12) return {width: v.getUint16(18, true), height: v.getUint16(20, true)};
    if (has(26)) return {width: Math.abs(v.getInt32(18, true)), height: Math.abs(v.getInt32(22, true))};
  }
  if (starts(0x52, 0x49, 0x46, 0x46) && has(30) && b[8] === 0x57 && b[9] === 0x45 && b[10] === 0x42 && b[11] === 0x50) {
    const kind = String.fromCharCode(b[12], b[13], b[14], b[15]);
    if (kind === 'VP8 ') return {width: v.getUint16(26, true) & 0x3fff, height: v.getUint16(28, true) & 0x3fff};
    if (kind === 'VP8L') {
      const bits = v.getUint32(21, true);
      return {width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1};
    }
    if (kind === 'VP8X')
      return {width: 1 + (b[24] | (b[25] << 8) | (b[26] << 16)), height: 1 + (b[27] | (b[28] << 8) | (b[29] << 16))};
  }
  if (starts(0xff, 0xd8)) {
    let at = 2;
    while (at + 9 < b.length) {
      if (b[at] !== 0xff) { at++; continue; }
      const marker = b[at + 1];
      if (marker === 0xff) { at++; continue; }
      if (marker === 0xd8 || marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) { at += 2; continue; }
      const length = v.getUint16(at + 2);
      const frame = marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;
      if (frame) return {width: v.getUint16(at + 7), height: v.getUint16(at + 5)};
      at += 2 + length;
    }
    return null;
  }
  if (starts(0, 0, 1, 0) && has(22)) {
    // The largest entry; 0 stands for 256.
    const count = v.getUint16(4, true);
    let best = null;
    for (let i = 0; i < count && has(6 + 16 * (i + 1)); i++) {
      let w = b[6 + 16 * i] || 256, h = b[7 + 16 * i] || 256;
      const offset = v.getUint32(6 + 16 * i + 12, true);
      // An entry may hold a PNG file, whose own header tells its size.
      if (offset + 24 <= b.length && v.getUint32(offset) === 0x89504e47) {
        w = v.getUint32(offset + 16);
        h = v.getUint32(offset + 20);
      }
      if (!best || w * h > best.width * best.height) best = {width: w, height: h};
    }
    return best;
  }
  return null;
}


// The colour a picture file names for what lies outside the picture, as the image kit takes
// it: for PNG the transparent colour key (the first fully transparent palette entry, or the
// grey or RGB key), else the declared background (bKGD); for GIF the first picture's
// transparent colour, else the screen's background colour. [red, green, blue] or null.
function pictureBackground(buffer) {
  const b = new Uint8Array(buffer);
  const v = new DataView(buffer);
  if (b.length >= 8 && v.getUint32(0) === 0x89504e47 && v.getUint32(4) === 0x0d0a1a0a)
    return pngBackground(b, v);
  if (b.length >= 13 && String.fromCharCode(...b.subarray(0, 6)).match(/^GIF8[79]a$/))
    return gifBackground(b);
  return null;
}

function pngBackground(b, v) {
  let colorType = -1, depth = 8, palette = null, trns = null, bkgd = null;
  for (let at = 8; at + 8 <= b.length;) {
    const length = v.getUint32(at);
    const type = String.fromCharCode(b[at + 4], b[at + 5], b[at + 6], b[at + 7]);
    const data = b.subarray(at + 8, Math.min(b.length, at + 8 + length));
    if (type === 'IDAT' || type === 'IEND' || data.length < length) break;
    if (type === 'IHDR' && length >= 13) {
      depth = data[8];
      colorType = data[9];
    } else if (type === 'PLTE') palette = data;
    else if (type === 'tRNS') trns = data;
    else if (type === 'bKGD') bkgd = data;
    at += 12 + length;
  }
  const scale = (value) => (depth === 16 ? Math.floor((value * 255 + 32767) / 65535)
                                         : Math.floor(Math.min(value, (1 << depth) - 1) * 255 / ((1 << depth) - 1)));
  const u16 = (d, i) => (d[i] << 8) | d[i + 1];
  const paletteSize = palette ? Math.floor(palette.length / 3) : 0;
  const entry = (i) => [palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]];
  if (trns) {
    if (colorType === 3) {
      for (let i = 0; i < trns.length && i < paletteSize; i++) if (trns[i] === 0) return entry(i);
    } else if (colorType === 0 && trns.length >= 2) {
      const g = scale(u16(trns, 0));
      return [g, g, g];
    } else if (colorType === 2 && trns.length >= 6) {
      return [scale(u16(trns, 0)), scale(u16(trns, 2)), scale(u16(trns, 4))];
    }
  }
  if (bkgd) {
    if (colorType === 3) return bkgd.length >= 1 && bkgd[0] < paletteSize ? entry(bkgd[0]) : null;
    if ((colorType & 2) === 0 && bkgd.length >= 2) {
      const g = scale(u16(bkgd, 0));
      return [g, g, g];
    }
    if (bkgd.length >= 6) return [scale(u16(bkgd, 0)), scale(u16(bkgd, 2)), scale(u16(bkgd, 4))];
  }
  return null;
}

function gifBackground(b) {
  const flags = b[10];
  const globalSize = flags & 0x80 ? 3 << ((flags & 7) + 1) : 0;
  const global = globalSize ? b.subarray(13, 13 + globalSize) : null;
  let at = 13 + globalSize, transparent = -1;
  while (at < b.length) {
    if (b[at] === 0x21) { // an extension: a graphic control block tells the transparent index
      const code = b[at + 1];
      if (code === 0xf9 && b[at + 2] >= 4) transparent = b[at + 3] & 1 ? b[at + 6] : -1;
      at += 2;
      while (at < b.length && b[at] !== 0) at += b[at] + 1;
      at++;
    } else if (b[at] === 0x2c) { // the first picture
      const local = b[at + 9];
      const map = local & 0x80 ? b.subarray(at + 10, at + 10 + (3 << ((local & 7) + 1))) : global;
      if (!map) return null;
      const count = map.length / 3;
      if (transparent >= 0 && transparent < count)
        return [map[3 * transparent], map[3 * transparent + 1], map[3 * transparent + 2]];
      if (global && b[11] < global.length / 3) return [global[3 * b[11]], global[3 * b[11] + 1], global[3 * b[11] + 2]];
      return null;
    } else {
      return null;
    }
  }
  return null;
}

if (typeof module !== 'undefined') module.exports = {pictureHeaderSize, pictureBackground};
