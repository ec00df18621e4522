// Writes the page as it is served: index.html with its style sheet and its
// scripts (page.js, then the module's loader quorrel.js) written into it, so
// that the browser asks for one file besides the module itself, and the
// page's Content-Security-Policy allowing exactly those inline blocks by
// their SHA-256 hashes (and no other inline script or style).
//   node web/inline_page.mjs INDEX STYLE PAGE_SCRIPT LOADER OUT
import {readFileSync, writeFileSync} from 'node:fs';
import {createHash} from 'node:crypto';
import {basename} from 'node:path';

const hash = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;

// `html` with `marker` (which must occur once) replaced by `by`.
function once(html, marker, by) {
  const at = html.indexOf(marker);
  if (at < 0 || html.indexOf(marker, at + 1) >= 0) throw new Error(`the page must have ${marker} once`);
  return html.slice(0, at) + by + html.slice(at + marker.length);
}

function inlinePage(html, style, scripts) {
  for (const text of [style, ...scripts.map((s) => s.text)]) {
    if (/<\/(style|script)|<!--/i.test(text)) throw new Error('a block to inline would not be read as it stands inside its element');
  }
  html = once(html, '<link rel="stylesheet" href="page.css">', `<style>${style}</style>`);
  for (const {name, text} of scripts) {
    html = once(html, `<script src="${name}"></script>`, `<script>${text}</script>`);
  }
  html = once(html, "script-src 'self'", `script-src 'self' ${scripts.map((s) => hash(s.text)).join(' ')}`);
  return once(html, "style-src 'self'", `style-src 'self' ${hash(style)}`);
}

const [index, style, ...rest] = process.argv.slice(2);
if (rest.length < 2) {
  console.error('usage: node web/inline_page.mjs INDEX STYLE SCRIPT... OUT');
  process.exit(2);
}
const out = rest.pop();
const scripts = rest.map((path) => ({name: basename(path), text: readFileSync(path, 'utf8')}));
writeFileSync(out, inlinePage(readFileSync(index, 'utf8'), readFileSync(style, 'utf8'), scripts));
