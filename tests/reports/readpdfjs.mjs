// Reads a PDF as the reader inside Firefox does (pdf.js, run by node): each
// page's text as getTextContent gives it, a line ending where pdf.js ends
// it, and for each query the matches its find controller counts on each
// page. Prints them as JSON.
//   node readpdfjs.mjs PDFJS_DIR FILE.pdf [QUERY...]
import fs from "node:fs";
import { pathToFileURL } from "node:url";

const [dir, file, ...queries] = process.argv.slice(2);
// The viewer's module asks for a page, a browser and a window as it loads;
// nothing is drawn here, so empty ones serve.
globalThis.document ??= { documentElement: { style: {} }, createElement: () => ({ style: {} }) };
globalThis.navigator ??= { userAgent: "", platform: "", language: "ar" };
globalThis.window ??= {
  requestAnimationFrame: (f) => setTimeout(f, 0),
  cancelAnimationFrame: clearTimeout,
  addEventListener() {},
  removeEventListener() {},
};
// pdf.js says on standard output what it cannot draw without a canvas.
const print = (text) => process.stdout.write(text);
console.log = () => {};

const pdfjs = await import(pathToFileURL(`${dir}/legacy/build/pdf.mjs`).href);
const viewer = await import(pathToFileURL(`${dir}/legacy/web/pdf_viewer.mjs`).href);

const doc = await pdfjs.getDocument({
  data: new Uint8Array(fs.readFileSync(file)),
  standardFontDataUrl: `${dir}/standard_fonts/`,
  verbosity: 0,
}).promise;

const pages = [];
for (let p = 1; p <= doc.numPages; ++p) {
  const content = await (await doc.getPage(p)).getTextContent();
  let text = "";
  for (const item of content.items) {
    text += item.str;
    if (item.hasEOL) text += "\n";
  }
  pages.push(text);
}

// The find bar's own search, as the viewer runs it: the controller asks
// its viewer only for the number of pages and the page shown.
const eventBus = new viewer.EventBus();
const linkService = { pagesCount: doc.numPages, page: 1, scrollPageIntoView() {} };
const finder = new viewer.PDFFindController({ linkService, eventBus });
finder.setDocument(doc);
const found = {};
for (const query of queries) {
  const settled = new Promise((resolve) => {
    const listener = (e) => {
      if (e.state !== 3 /* still searching */) {
        eventBus._off("updatefindcontrolstate", listener);
        resolve();
      }
    };
    eventBus._on("updatefindcontrolstate", listener);
  });
  eventBus.dispatch("find", {
    source: null, type: "", query, caseSensitive: false, entireWord: false,
    highlightAll: true, findPrevious: false, matchDiacritics: false,
  });
  await settled;
  // The count is whole once every page has been searched.
  for (let i = 0; i < 500 && finder.pageMatches.filter((m) => m !== undefined).length < doc.numPages; ++i)
    await new Promise((r) => setTimeout(r, 10));
  found[query] = Array.from({ length: doc.numPages }, (_, i) => finder.pageMatches[i]?.length ?? 0);
}
print(JSON.stringify({ pages, found }));
