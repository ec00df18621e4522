// The page around the game: the module's settings, the end screen, the
// recording's downloads, the player of a session at ?watch, the keys on the
// screen shown for a touch screen, and the service worker that keeps the page
// for playing offline. Loaded before quorrel.js, which reads Module.
'use strict';

var Module = (function() {
  var params = new URLSearchParams(location.search);
  var watching = params.has('watch');
  var recording = !watching && params.has('record');

  function offerRecording() {
    if (!recording) return;
    var link = function(id, fn, type) {
      var text = Module.UTF8ToString(Module[fn]());
      document.getElementById(id).href = URL.createObjectURL(new Blob([text], {type: type}));
    };
    link('download-script', '_quorrel_recorded_script', 'text/plain');
    link('download-states', '_quorrel_recorded_states', 'text/plain');
    document.getElementById('downloads').hidden = false;
    document.getElementById('watch-recorded').hidden = false;
  }

  // The game has ended (message empty) or stopped on a fatal error.
  function ended(message) {
    // A session watched tells its own end (watchEnded).
    if (watching && !message) return;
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

  // The keys on the screen are shown where the pointer is coarse, and from
  // the first touch on.
  var coarse = window.matchMedia('(pointer: coarse)');
  var touched = false;
  var showKeys = function() {
    if (coarse.matches || touched) document.body.dataset.touch = '';
    else delete document.body.dataset.touch;
  };
  coarse.addEventListener('change', showKeys);
  window.addEventListener('pointerdown', function(e) {
    if (e.pointerType !== 'touch' || touched) return;
    touched = true;
    showKeys();
  }, true);
  showKeys();

  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    window.addEventListener('load', function() {
      navigator.serviceWorker.register('sw.js').catch(function(e) {
        console.info('Quorrel works online only here: ' + e.message);
      });
    });
  }

  var game = {
    arguments: recording ? ['--record'] : [],
    print: function(text) { console.log(text); },
    printErr: function(text) { console.error(text); },
    onEnded: ended,
    onAbort: function(what) { ended(String(what)); },
  };
  // At ?watch the game's module is loaded but does not run: the player
  // (watch.js) plays a session in the page's windows in its place.
  if (watching) {
    game.noInitialRun = true;
    var player = document.createElement('script');
    player.src = 'watch.js';
    document.body.appendChild(player);
  }
  return game;
})();
