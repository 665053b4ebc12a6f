// The unit tests compiled for the browser build (web_unit_tests: the collation by Intl.Collator
// against the ICU expectations, the standard stand-ins, the input recording) run under Node.
"use strict";

const assert = require("node:assert/strict");
const { spawnSync } = require("child_process");
const path = require("path");
const { test } = require("node:test");
const { ROOT } = require("./harness.js");

test("the browser build's unit tests pass under Node", () => {
  // This emscripten's runtime takes a global fetch to mean a browser; Node's own is left out.
  const run = spawnSync(process.execPath, ["--no-experimental-fetch", path.join(ROOT, "build-web", "web", "web_unit_tests.js")],
                        { encoding: "utf8", timeout: 120000 });
  const output = (run.stdout || "") + (run.stderr || "");
  if (run.status !== 0) console.log(output);
  assert.equal(run.status, 0, "web_unit_tests failed");
  assert.match(output, /\[  PASSED  \] \d+ tests?\./);
  assert.doesNotMatch(output, /FAILED/);
});
