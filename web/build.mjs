// Bundles the page into OUT: index.html, index.js, index.css, the manifest and the fonts
// PatternFly's styles name. Cockpit serves cockpit.js itself. The npm packages come from
// NODE_MODULES (the build folder's, from npm ci), else from web/node_modules.
//
//   node build.mjs [OUT [NODE_MODULES]]
import { copyFileSync, mkdirSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";

const here = path.dirname(new URL(import.meta.url).pathname);
const out = path.resolve(process.argv[2] ?? path.join(here, "dist"));
const modules = path.resolve(process.argv[3] ?? path.join(here, "node_modules"));
const esbuild = createRequire(path.join(modules, "noop.js"))("esbuild");
mkdirSync(out, { recursive: true });

await esbuild.build({
  entryPoints: [path.join(here, "src/index.jsx")],
  bundle: true,
  minify: true,
  legalComments: "external",
  target: ["es2020"],
  outdir: out,
  nodePaths: [modules],
  loader: { ".woff2": "file", ".woff": "file", ".ttf": "file", ".svg": "dataurl", ".png": "dataurl" },
  assetNames: "fonts/[name]-[hash]",
  define: { "process.env.NODE_ENV": '"production"' },
  logLevel: "warning",
});
copyFileSync(path.join(here, "src/index.html"), path.join(out, "index.html"));
copyFileSync(path.join(here, "manifest.json"), path.join(out, "manifest.json"));
