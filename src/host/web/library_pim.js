// Linked into the page's programs: SDL's Web Audio code calls these two helpers of
// emscripten's own library, which nothing else pulls in.
mergeInto(LibraryManager.library, {
  pim_page_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  pim_page_helpers: function() {},
});
