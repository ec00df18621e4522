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

  var settings = function() {
    return {
      print: function(text) { console.log(text); },
      printErr: function(text) { console.error(text); },
      onEnded: ended,
      onAbort: function(what) { ended(String(what)); },
    };
  };
  var game = settings();
  game.arguments = recording ? ['--record'] : [];
  // The game's module is loaded at ?watch too, but does not run.
  if (watching) {
    game.noInitialRun = true;
    game.watched = watchSessions(settings());
  }
  return game;

  // At ?watch the player's module (quorrel-watch.js) starts once a session
  // has been chosen or dropped on the page, and plays it in the game's
  // windows; the keys pressed on the page and the panel's buttons are the
  // player's controls (`speed` in the address is the speed it starts at).
  // What it prints is shown, and kept in what this returns (Module.watched),
  // with its status once it is known.
  function watchSessions(module) {
    var panel = document.getElementById('watch');
    var log = document.getElementById('watch-log');
    var shown = document.getElementById('watch-state');
    var told = document.getElementById('watch-status');
    var pause = document.getElementById('watch-pause');
    var buttons = panel.querySelectorAll('button[data-watch-key]');
    var speed = params.get('speed') || '1';
    var script = null, decoders = [];
    var kept = {output: '', errors: '', status: null};
    var kStatus = {
      0: 'The session has ended (status 0).',
      2: 'A line of the script cannot be run (status 2).',
      3: 'The game stopped on a fatal error (status 3).',
      4: 'The file cannot be read (status 4).',
    };
    // Firefox gives - and = the key codes 173 and 61, the others 189 and 187.
    var kSameKey = {173: 189, 61: 187};

    panel.hidden = false;
    document.body.dataset.watch = 'choosing';
    var state = function(s) { document.body.dataset.watch = s; };
    var controls = function(on) { buttons.forEach(function(b) { b.disabled = !on; }); };
    var finish = function(status) {
      kept.status = status;
      told.textContent = kStatus[status] || 'It ended with status ' + status + '.';
    };
    var loaded = new Promise(function(done, failed) {
      var tag = document.createElement('script');
      tag.src = 'quorrel-watch.js';
      tag.onload = done;
      tag.onerror = function() { failed(new Error('quorrel-watch.js cannot be loaded')); };
      document.body.appendChild(tag);
    });
    var start = function(bytes) {
      state('playing');
      document.getElementById('watch-choose').hidden = true;
      module.watchScript = bytes;
      module.arguments = [speed, script.name];
      QuorrelWatch(module);
    };
    var cannot = function(e) {
      var line = 'quorrel-watch: cannot read ' + script.name + ': ' + e.message + '\n';
      kept.errors += line;
      log.textContent += line;
      state('ended');
      finish(4);
    };
    var take = function(file) {
      if (script !== null) return;
      script = {name: file.name};
      file.arrayBuffer().then(function(bytes) {
        return loaded.then(function() { start(new Uint8Array(bytes)); });
      }).catch(cannot);
    };

    document.getElementById('watch-file').addEventListener('change', function(e) {
      if (e.target.files.length > 0) take(e.target.files[0]);
    });
    window.addEventListener('dragover', function(e) { e.preventDefault(); });
    window.addEventListener('drop', function(e) {
      e.preventDefault();
      if (e.dataTransfer && e.dataTransfer.files.length > 0) take(e.dataTransfer.files[0]);
    });
    buttons.forEach(function(b) {
      b.addEventListener('click', function() { module.webrtKeyDown(Number(b.dataset.watchKey)); });
    });
    // Every key pressed on the page goes to the player, but for Tab, the
    // browser's shortcuts and what the panel's own controls do with theirs.
    document.addEventListener('keydown', function(e) {
      var s = document.body.dataset.watch;
      if ((s !== 'playing' && s !== 'held') || e.ctrlKey || e.altKey || e.metaKey || e.keyCode === 9 ||
          (e.keyCode >= 112 && e.keyCode <= 123))
        return;
      var own = e.target.closest && e.target.closest('#watch button, #watch input');
      if (own && (e.keyCode === 13 || e.keyCode === 32)) return;
      e.preventDefault();
      e.stopPropagation();
      module.webrtKeyDown(kSameKey[e.keyCode] || e.keyCode);
    }, true);

    // Called by the program (web/page_watch.cpp).
    module.watchPlaying = function() {
      kept.output = kept.errors = '';
      kept.status = null;
      log.textContent = told.textContent = '';
      decoders = [new TextDecoder(), new TextDecoder()];
      state('playing');
      controls(true);
    };
    module.watchPrint = function(stream, bytes) {
      var text = decoders[stream].decode(bytes, {stream: true});
      if (stream === 0) kept.output += text;
      else kept.errors += text;
      log.textContent += text;
      log.scrollTop = log.scrollHeight;
    };
    module.watchChanged = function(s) {
      kept.paused = s.paused;
      kept.speed = s.speed;
      kept.ticks = s.ticks;
      pause.textContent = s.paused ? 'Go on' : 'Pause';
      shown.textContent = 'x' + s.speed + (s.ranOut ? ', ran out at tick ' : s.paused ? ', paused at tick ' : ', playing') +
                          (s.ranOut || s.paused ? s.ticks : '');
      if (s.ranOut) {
        state('held');
        finish(0);
        told.textContent = 'The script has run out at tick ' + s.ticks + ' (status 0): Start again plays it again.';
      }
    };
    module.watchEnded = function(status) {
      state('ended');
      controls(false);
      finish(status);
    };
    return kept;
  }
})();
