// Validates a .glb with Khronos' glTF validator and prints its verdict as one line of JSON.
// usage: node validate-gltf.js VALIDATOR_MODULE_DIR FILE.glb
const fs = require('fs');
const validator = require(process.argv[2]);
const bytes = new Uint8Array(fs.readFileSync(process.argv[3]));
validator.validateBytes(bytes).then((report) => {
  const { numErrors, numWarnings, messages } = report.issues;
  console.log(JSON.stringify({ numErrors, numWarnings, messages: messages.slice(0, 20) }));
  process.exit(numErrors === 0 ? 0 : 1);
}, (error) => { console.error(String(error)); process.exit(2); });
