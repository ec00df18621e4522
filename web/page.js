// The page around the game: the module's settings, the end screen, the
// recording's downloads, and the service worker that keeps the page for
// playing offline. Loaded before quorrel.js, which reads Module.
'use strict';

var Module = (function() {
  var recording = new URLSearchParams(location.search).has('record');

  function offerRecording() {
    if (!recording) return;
    var link = function(id, fn, type) {
      var text = Module.UTF8ToString(Module[fn]());
      document.getElementById(id).href = URL.createObjectURL(new Blob([text], {type: type}));
    };
    link('download-script', '_quorrel_recorded_script', 'text/plain');
    link('download-states', '_quorrel_recorded_states', 'text/plain');
    document.getElementById('downloads').hidden = false;
  }

  // The game has ended (message empty) or stopped on a fatal error.
  function ended(message) {
    var title = document.getElementById('ended-title');
    var text = document.getElementById('ended-message');
    if (message) {
      title.textContent = 'Quorrel stopped on an error:';
      text.textContent = message;
      text.hidden = false;
    } else {
      offerRecording();
    }
    document.getElementById('desktop').hidden = true;
    document.getElementById('ended').hidden = false;
    document.getElementById('again').focus();
    document.body.dataset.state = message ? 'failed' : 'ended';
  }

  document.getElementById('again').addEventListener('click', function() { location.reload(); });

  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    window.addEventListener('load', function() {
      navigator.serviceWorker.register('sw.js').catch(function(e) {
        console.info('Quorrel works online only here: ' + e.message);
      });
    });
  }

  return {
    arguments: recording ? ['--record'] : [],
    print: function(text) { console.log(text); },
    printErr: function(text) { console.error(text); },
    onEnded: ended,
    onAbort: function(what) { ended(String(what)); },
  };
})();
