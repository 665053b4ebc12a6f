// The page's own answers to what the emscripten runtime asks the browser.
mergeInto(LibraryManager.library, {
  // SDL sizes the drawing buffer by this ratio: the page's, which follows devicePixelRatio within a
  // pixel budget (page.js).
  emscripten_get_device_pixel_ratio: function () {
    const page = Module.fbPage;
    return page && page.pixelRatio ? page.pixelRatio() : (window.devicePixelRatio || 1);
  },
  // SDL 2.26 calls these runtime functions, which this emscripten does not include unasked; IDBFS
  // keeps the data folder (web/runtime.js). SDL always asks for the pixel ratio, so they come with it.
  emscripten_get_device_pixel_ratio__deps: ["$autoResumeAudioContext", "$dynCall", "$IDBFS"],
});
