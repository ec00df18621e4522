// The page at ?watch, loaded by page.js: the player's module
// (quorrel-watch.js) starts once a session has been chosen or dropped on the
// page, and plays it in the game's windows; the keys pressed on the page and
// the panel's buttons are the player's controls (`speed` in the address is
// the speed it starts at). What it prints is shown, and kept in
// Module.watched with the controls' state and, once it is known, the status.
'use strict';

(function() {
  var panel = document.getElementById('watch');
  var log = document.getElementById('watch-log');
  var shown = document.getElementById('watch-state');
  var told = document.getElementById('watch-status');
  var pause = document.getElementById('watch-pause');
  var buttons = panel.querySelectorAll('button[data-watch-key]');
  var another = document.getElementById('watch-another');
  var speed = new URLSearchParams(location.search).get('speed') || '1';
  // The player's module, given the game's settings (its end and errors
  // shown as the game's are).
  var module = {print: Module.print, printErr: Module.printErr, onEnded: Module.onEnded, onAbort: Module.onAbort};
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
    state('starting');
    document.getElementById('watch-choose').hidden = true;
    module.watchScript = bytes;
    module.arguments = [speed, script.name];
    QuorrelWatch(module);
  };
  var cannot = function(e) {
    var line = 'quorrel-watch: cannot read ' + script.name + ': ' + e.message + '\n';
    kept.errors += line;
    log.textContent += line;
    module.watchEnded(4);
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
  another.addEventListener('click', function() { location.reload(); });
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
    another.hidden = true;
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
      another.hidden = false;
    }
  };
  module.watchEnded = function(status) {
    state('ended');
    controls(false);
    finish(status);
    another.hidden = false;
  };
  Module.watched = kept;
})();
