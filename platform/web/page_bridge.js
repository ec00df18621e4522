// The page's half of the web runtime, linked into the module as an emscripten
// JavaScript library. It owns the DOM: one window element per form (title bar
// with caption and close box, a client area with a canvas for the painted
// controls and real buttons and inputs), the screen they stand on, scaled to
// fit the page, the keys on the screen (the page's buttons with a data-key),
// the timers, and the queue of what the player did. The C++ half
// (web_runtime.cpp) takes the events off the queue in its loops, one at a
// time, sleeping through Asyncify while the queue is empty, and tells this
// half what to show.
//
// Events the queue holds, as webrt_wait writes them (kind, a, b, c):
//   1 timer  (timer id, arming token)      2 key   (key code, shift state)
//   3 click  (form id, control id)         4 close (form id)
//   5 text   (form id, control id, cursor; the text by webrt_event_text)
//   6 hover  (form id, x, y in 1/16 px)    7 repaint (form id)

mergeInto(LibraryManager.library, {
  $WEBRT: {
    desktop: null,    // the element the windows live in
    windows: {},      // form id -> {root, client, canvas, widgets: {control id -> element}, ...}
    queue: [],
    text: null,       // the text of the event webrt_wait last returned
    wake: null,       // set while the module sleeps in webrt_wait
    timers: {},       // timer id -> setTimeout handle
    paint: null,      // the painting in progress
    patterns: {},
    zTop: 10,
    dpr: 1,           // device pixels to a pixel of the screen: the page's ratio times the scale
    scale: 1,         // CSS pixels of the page to a pixel of the screen
    holds: null,      // {w, h}: the largest client area of the program's windows
    frame: null,      // {w, h}: what a window's frame adds to its client area
    edges: null,      // [left, top, right, bottom]: that frame's sides
    area: null,       // {w, h}: the page's room for the screen, in its pixels, as last measured
    work: null,       // {w, h}: the screen's size, in its pixels
    keysWindow: null, // the window that takes the keys (the start-up form's)
    held: null,       // the key on the screen held down: {code, timer}

    push: function(event) {
      WEBRT.queue.push(event);
      if (WEBRT.wake) {
        var wake = WEBRT.wake;
        WEBRT.wake = null;
        wake();
      }
    },

    rgb: function(v) {
      return 'rgb(' + ((v >> 16) & 255) + ',' + ((v >> 8) & 255) + ',' + (v & 255) + ')';
    },

    font: function(familyPtr, px, weight) {
      return (weight >= 700 ? 'bold ' : '') + px.toFixed(2) + 'px ' + UTF8ToString(familyPtr);
    },

    // Makes an element's text fit its box: the font shrinks in half-pixel
    // steps while the text overflows (faces differ from one system to another).
    fitText: function(el, px) {
      var size = px;
      el.style.fontSize = size + 'px';
      while (size > 6 && (el.scrollWidth > el.clientWidth + 0.5 || el.scrollHeight > el.clientHeight + 0.5)) {
        size -= 0.5;
        el.style.fontSize = size + 'px';
      }
    },

    // Lines of `text` broken at blanks to fit `width`; a word wider than the
    // box stands on its own line.
    wrap: function(ctx, text, width) {
      var lines = [];
      text.split('\n').forEach(function(paragraph) {
        var words = paragraph.split(' '), line = '';
        for (var i = 0; i < words.length; ++i) {
          var tryLine = line === '' ? words[i] : line + ' ' + words[i];
          if (line !== '' && ctx.measureText(tryLine).width > width) {
            lines.push(line);
            line = words[i];
          } else {
            line = tryLine;
          }
        }
        lines.push(line);
      });
      return lines;
    },

    // The pattern of a hatch from its mask (8 rows, bit x of row y set for a
    // pixel of a line), in one colour: a tile of the lattice, fixed to the
    // window's origin, 8 logical pixels a side, in device pixels. A logical
    // pixel takes the device pixels whose centres lie in it.
    hatch: function(maskPtr, color) {
      var pitch = 8, rows = [];
      for (var r = 0; r < pitch; ++r) rows.push(HEAPU8[maskPtr + r]);
      var key = rows.join(',') + ':' + color + ':' + WEBRT.dpr;
      if (WEBRT.patterns[key]) return WEBRT.patterns[key];
      var d = WEBRT.dpr;
      var edge = function(v) { return Math.ceil(v * d - 0.5); };  // the first device pixel from v on
      var size = edge(pitch);
      var tile = document.createElement('canvas');
      tile.width = size;
      tile.height = size;
      var t = tile.getContext('2d');
      t.fillStyle = WEBRT.rgb(color);
      for (var y = 0; y < pitch; ++y)
        for (var x = 0; x < pitch; ++x) {
          if (!((rows[y] >> x) & 1)) continue;
          t.fillRect(edge(x), edge(y), edge(x + 1) - edge(x), edge(y + 1) - edge(y));
        }
      var pattern = WEBRT.paint.ctx.createPattern(tile, 'repeat');
      WEBRT.patterns[key] = pattern;
      return pattern;
    },

    // The frame around a window's client area (left, top, right, bottom), in
    // pixels of the screen: the same for every window. It is read once from
    // the style of a window not shown yet, which takes no layout, so that the
    // page's first layout (its fonts loaded, its text shaped) is done once,
    // when the menu is shown and given the focus, and not also while the
    // program builds its windows. A style whose title bar has no fixed height
    // is measured instead.
    frameOf: function(win) {
      if (WEBRT.edges) return WEBRT.edges;
      var px = function(el, names) {
        var style = getComputedStyle(el), sum = 0;
        for (var i = 0; i < names.length; ++i) sum += parseFloat(style[names[i]]);
        return sum;
      };
      var barHeight = px(win.bar, ['height', 'marginTop', 'marginBottom']);
      if (getComputedStyle(win.bar).boxSizing !== 'border-box')
        barHeight += px(win.bar, ['paddingTop', 'paddingBottom', 'borderTopWidth', 'borderBottomWidth']);
      var edges = [px(win.root, ['borderLeftWidth', 'paddingLeft']) + px(win.client, ['marginLeft']),
                   px(win.root, ['borderTopWidth', 'paddingTop']) + barHeight + px(win.client, ['marginTop']),
                   px(win.root, ['borderRightWidth', 'paddingRight']) + px(win.client, ['marginRight']),
                   px(win.root, ['borderBottomWidth', 'paddingBottom']) + px(win.client, ['marginBottom'])];
      if (win.root.style.display !== 'none' || !edges.every(isFinite)) edges = WEBRT.measureFrame(win);
      WEBRT.edges = edges.map(Math.round);
      return WEBRT.edges;
    },

    measureFrame: function(win) {
      var root = win.root, shown = root.style.display;
      root.style.visibility = 'hidden';
      root.style.display = '';
      var r = WEBRT.screenBox(root), c = WEBRT.screenBox(win.client);
      root.style.display = shown;
      root.style.visibility = '';
      return [c.left - r.left, c.top - r.top, r.right - c.right, r.bottom - c.bottom];
    },

    outline: function(ctx, figure, x, y, w, h) {
      ctx.beginPath();
      if (figure === 1) ctx.ellipse(x + w / 2, y + h / 2, w / 2, h / 2, 0, 0, 2 * Math.PI);
      else ctx.rect(x, y, w, h);
    },

    sizeCanvas: function(win) {
      var d = WEBRT.dpr;
      win.canvas.width = Math.round(win.w * d);
      win.canvas.height = Math.round(win.h * d);
    },

    // Where an event at the page's (clientX, clientY) is on the screen.
    screenPoint: function(x, y) {
      var d = WEBRT.desktop.getBoundingClientRect();
      return {x: (x - d.left) / WEBRT.scale, y: (y - d.top) / WEBRT.scale};
    },

    // An element's box on the screen, in pixels of the screen.
    screenBox: function(el) {
      var d = WEBRT.desktop.getBoundingClientRect(), r = el.getBoundingClientRect(), s = WEBRT.scale;
      return {left: (r.left - d.left) / s, top: (r.top - d.top) / s, right: (r.right - d.left) / s,
              bottom: (r.bottom - d.top) / s};
    },

    // The screen fits the page: scaled down (never up) until the largest of
    // the program's windows fits it whole, the windows moved back onto it
    // where it shrank, and every canvas given a backing store of the device
    // pixels it covers now. The screen's size is measured (`measure` true)
    // where its layout is up to date or may have changed; what the program
    // asks while it builds its windows takes the size last measured, with no
    // layout forced.
    fit: function(measure) {
      var area = WEBRT.desktop.parentElement;
      if (measure || !WEBRT.area) WEBRT.area = {w: area.clientWidth, h: area.clientHeight};
      var w = WEBRT.area.w, h = WEBRT.area.h, s = 1;
      if (WEBRT.holds && WEBRT.frame && w > 0 && h > 0) {
        var margin = 8;  // room for the windows' shadows
        s = Math.min(1, w / (WEBRT.holds.w + WEBRT.frame.w + margin), h / (WEBRT.holds.h + WEBRT.frame.h + margin));
      }
      WEBRT.scale = s;
      var style = WEBRT.desktop.style;
      style.width = (w / s) + 'px';
      style.height = (h / s) + 'px';
      style.transform = s < 1 ? 'scale(' + s + ')' : '';
      WEBRT.work = {w: Math.round(w / s), h: Math.round(h / s)};
      var dpr = (window.devicePixelRatio || 1) * s;
      if (dpr !== WEBRT.dpr) {
        WEBRT.dpr = dpr;
        WEBRT.patterns = {};
        for (var id in WEBRT.windows) {
          WEBRT.sizeCanvas(WEBRT.windows[id]);
          WEBRT.push([7, Number(id), 0, 0]);
        }
      }
      for (var i in WEBRT.windows) WEBRT.keepOnScreen(WEBRT.windows[i]);
    },

    // A shown window wholly on the screen, moved as little as it takes; one
    // larger than the screen keeps its title bar's left end on it.
    keepOnScreen: function(win) {
      if (win.root.style.display === 'none') return;
      var area = WEBRT.desktop;
      var left = win.root.offsetLeft, top = win.root.offsetTop;
      var x = Math.max(0, Math.min(left, area.clientWidth - win.root.offsetWidth));
      var y = Math.max(0, Math.min(top, area.clientHeight - win.root.offsetHeight));
      if (x !== left) win.root.style.left = x + 'px';
      if (y !== top) win.root.style.top = y + 'px';
    },

    // Whether the window that takes the keys takes input now: shown, and no
    // dialog open over it.
    playing: function() {
      var win = WEBRT.keysWindow;
      return win !== null && win.root.style.display !== 'none' && !win.root.inert &&
             document.body.dataset.state === undefined;
    },

    key: function(code) { WEBRT.push([2, code, 0, 0]); },

    // The page's buttons and the game window's sign follow who takes the
    // keys: the keys on the screen work only while the game window takes
    // input, and the window shows whether the keys reach it or go elsewhere.
    keysChanged: function() {
      var playing = WEBRT.playing(), win = WEBRT.keysWindow;
      document.querySelectorAll('button[data-key]').forEach(function(b) { b.disabled = !playing; });
      if (!playing) WEBRT.release();
      var focused = playing && document.hasFocus() && document.visibilityState === 'visible';
      var here = focused && win.client === document.activeElement;
      if (win) {
        win.root.classList.toggle('has-keys', here);
        win.root.classList.toggle('keys-away', playing && !focused);
      }
      var away = document.getElementById('keys-away');
      if (away) away.hidden = !(playing && !focused);
    },

    // A key on the screen pressed: one key-down at once and, for a key that
    // repeats, more at a keyboard's rate while it is held.
    press: function(code, repeats) {
      WEBRT.release();
      if (!WEBRT.playing()) return;
      WEBRT.key(code);
      if (!repeats) return;
      var held = {code: code, timer: 0};
      var again = function() {
        if (WEBRT.held !== held) return;
        if (!WEBRT.playing()) return WEBRT.release();
        WEBRT.key(code);
        held.timer = setTimeout(again, WEBRT.kRepeatMs);
      };
      held.timer = setTimeout(again, WEBRT.kRepeatDelayMs);
      WEBRT.held = held;
    },

    release: function() {
      if (WEBRT.held) clearTimeout(WEBRT.held.timer);
      WEBRT.held = null;
    },

    // A keyboard's usual auto-repeat: the first repeat after half a second,
    // then 30 a second.
    kRepeatDelayMs: 500,
    kRepeatMs: 33,

    // The page's buttons with a data-key (its virtual-key code) are keys on
    // the screen; data-repeat makes one repeat while it is held.
    screenKeys: function() {
      document.querySelectorAll('button[data-key]').forEach(function(b) {
        var code = Number(b.dataset.key), repeats = b.hasAttribute('data-repeat'), pointer = null;
        b.disabled = true;
        b.addEventListener('pointerdown', function(e) {
          if (e.button !== 0) return;
          // The focus goes to the game window, never to the key.
          e.preventDefault();
          if (WEBRT.playing()) WEBRT.keysWindow.client.focus({preventScroll: true});
          pointer = e.pointerId;
          b.setPointerCapture(e.pointerId);
          WEBRT.press(code, repeats);
        });
        var up = function(e) {
          if (e.pointerId !== pointer) return;
          pointer = null;
          if (WEBRT.held && WEBRT.held.code === code) WEBRT.release();
        };
        b.addEventListener('pointerup', up);
        b.addEventListener('pointercancel', up);
        b.addEventListener('lostpointercapture', up);
        b.addEventListener('contextmenu', function(e) { e.preventDefault(); });
        // Pressed from the keyboard or by assistive technology: one key-down,
        // the focus left where it is.
        b.addEventListener('click', function(e) {
          if (e.detail === 0) WEBRT.press(code, false);
        });
      });
    },

    // A key pressed anywhere on the page during play is the game window's,
    // but for what the focused button, link or close box does with its own
    // keys (Tab, Enter, Space) and the browser's shortcuts.
    keysFromAnywhere: function() {
      document.addEventListener('keydown', function(e) {
        var win = WEBRT.keysWindow;
        if (!WEBRT.playing() || e.defaultPrevented || win.client.contains(e.target)) return;
        var own = e.target.closest && e.target.closest('button, a, input, textarea, select');
        if (e.keyCode === 9 || (own && (e.keyCode === 13 || e.keyCode === 32))) return;
        win.client.focus({preventScroll: true});
        win.onKey(e);
      });
      // A click on the screen beside the windows gives the keys back to the game.
      WEBRT.desktop.addEventListener('pointerdown', function(e) {
        if (e.target === WEBRT.desktop && WEBRT.playing()) {
          e.preventDefault();
          WEBRT.keysWindow.client.focus({preventScroll: true});
        }
      });
      var changed = function() { WEBRT.keysChanged(); };
      window.addEventListener('focus', changed);
      window.addEventListener('blur', changed);
      document.addEventListener('focusin', changed);
      document.addEventListener('focusout', changed);
      // A page hidden during play pauses, as P would.
      document.addEventListener('visibilitychange', function() {
        if (document.visibilityState === 'hidden') {
          WEBRT.release();
          if (WEBRT.playing()) WEBRT.key(80);
        }
        WEBRT.keysChanged();
      });
    },

    raise: function(win) {
      win.root.style.zIndex = String(++WEBRT.zTop);
    },

    makeMovable: function(win) {
      var bar = win.bar, start = null;
      bar.addEventListener('pointerdown', function(e) {
        if (e.button !== 0 || e.target.closest('button')) return;
        var at = WEBRT.screenPoint(e.clientX, e.clientY);
        start = {x: at.x, y: at.y, left: win.root.offsetLeft, top: win.root.offsetTop};
        bar.setPointerCapture(e.pointerId);
        e.preventDefault();
        // Taking the window by its title bar gives it the keys, as a click
        // inside does.
        if (win.takesKeys) win.client.focus({preventScroll: true});
      });
      bar.addEventListener('pointermove', function(e) {
        if (!start) return;
        var area = WEBRT.desktop, at = WEBRT.screenPoint(e.clientX, e.clientY);
        var left = start.left + at.x - start.x, top = start.top + at.y - start.y;
        // The title bar stays where it can be taken again.
        left = Math.min(Math.max(left, 40 - win.root.offsetWidth), area.clientWidth - 40);
        top = Math.min(Math.max(top, 0), area.clientHeight - bar.offsetHeight);
        win.root.style.left = left + 'px';
        win.root.style.top = top + 'px';
      });
      var end = function() { start = null; };
      bar.addEventListener('pointerup', end);
      bar.addEventListener('pointercancel', end);
    },
  },

  webrt_init__deps: ['$WEBRT'],
  webrt_init: function() {
    // A runtime made after another has gone (a session played again) finds
    // the page set up; what was queued was for the other's windows.
    WEBRT.queue = [];
    if (WEBRT.desktop) return;
    WEBRT.desktop = document.getElementById('desktop');
    // The page's own controls press keys of the windows through it.
    Module.webrtKeyDown = WEBRT.key;
    WEBRT.dpr = window.devicePixelRatio || 1;
    // A change of zoom or of screen changes the device pixels of a CSS pixel,
    // and a change of the page's size the scale: every canvas gets a backing
    // store of the new size and is painted anew.
    var watch = function() {
      var query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
      query.addEventListener('change', function() {
        WEBRT.fit(true);
        watch();
      }, {once: true});
    };
    watch();
    new ResizeObserver(function() { WEBRT.fit(true); }).observe(WEBRT.desktop.parentElement);
    WEBRT.fit(true);
    WEBRT.screenKeys();
    WEBRT.keysFromAnywhere();
  },

  // The largest client area of the program's windows: the screen is scaled
  // until a window of that size fits it.
  webrt_screen_holds__deps: ['$WEBRT'],
  webrt_screen_holds: function(w, h) {
    WEBRT.holds = {w: w, h: h};
    WEBRT.fit();
  },

  webrt_now_ms: function() { return performance.now(); },

  webrt_work_area__deps: ['$WEBRT'],
  webrt_work_area: function(out) {
    HEAP32[out >> 2] = 0;
    HEAP32[(out >> 2) + 1] = 0;
    HEAP32[(out >> 2) + 2] = WEBRT.work.w;
    HEAP32[(out >> 2) + 3] = WEBRT.work.h;
  },

  // The frame around a client area, as the page's style sheet draws it.
  webrt_frame__deps: ['$WEBRT'],
  webrt_frame: function(id, out) {
    var frame = WEBRT.frameOf(WEBRT.windows[id]);
    for (var i = 0; i < 4; ++i) HEAP32[(out >> 2) + i] = frame[i];
  },

  // Where a shown window's client area is on the screen, in its pixels.
  webrt_client_rect__deps: ['$WEBRT'],
  webrt_client_rect: function(id, out) {
    var win = WEBRT.windows[id], c = WEBRT.screenBox(win.client);
    HEAP32[out >> 2] = Math.round(c.left);
    HEAP32[(out >> 2) + 1] = Math.round(c.top);
    HEAP32[(out >> 2) + 2] = win.w;
    HEAP32[(out >> 2) + 3] = win.h;
  },

  webrt_window_create__deps: ['$WEBRT'],
  webrt_window_create: function(id, namePtr, w, h, hideCursor, takesKeys, iconPtr) {
    var name = UTF8ToString(namePtr);
    var root = document.createElement('section');
    root.className = 'form';
    root.dataset.form = name;
    root.style.display = 'none';
    root.setAttribute('role', 'dialog');
    var bar = document.createElement('header');
    bar.className = 'title';
    var icon = UTF8ToString(iconPtr);
    if (icon) {
      var img = document.createElement('img');
      img.src = icon;
      img.alt = '';
      img.className = 'icon';
      bar.appendChild(img);
    }
    var caption = document.createElement('span');
    caption.className = 'caption';
    bar.appendChild(caption);
    var close = document.createElement('button');
    close.className = 'close';
    close.type = 'button';
    close.setAttribute('aria-label', 'Close');
    close.textContent = '\u2715';
    close.addEventListener('click', function() { WEBRT.push([4, id, 0, 0]); });
    bar.appendChild(close);
    var client = document.createElement('div');
    client.className = 'client';
    client.style.width = w + 'px';
    client.style.height = h + 'px';
    if (hideCursor) client.style.cursor = 'none';
    var canvas = document.createElement('canvas');
    canvas.className = 'painted';
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
    // What the canvas shows in words, for screen readers and for the page's
    // own checks.
    var words = document.createElement('div');
    words.className = 'words';
    canvas.appendChild(words);
    client.appendChild(canvas);
    root.appendChild(bar);
    root.appendChild(client);
    WEBRT.desktop.appendChild(root);
    var win = {id: id, name: name, root: root, bar: bar, caption: caption, client: client, canvas: canvas,
               words: words, w: w, h: h, widgets: {}, takesKeys: !!takesKeys};
    WEBRT.windows[id] = win;
    WEBRT.sizeCanvas(win);
    WEBRT.makeMovable(win);
    if (!WEBRT.frame) {
      var frame = WEBRT.frameOf(win);
      WEBRT.frame = {w: frame[0] + frame[2], h: frame[1] + frame[3]};
      WEBRT.fit();
    }
    root.addEventListener('pointerdown', function() { WEBRT.raise(win); }, true);
    canvas.addEventListener('mousemove', function(e) {
      var r = canvas.getBoundingClientRect(), s = WEBRT.scale;
      WEBRT.push([6, id, Math.round((e.clientX - r.left) / s * 16), Math.round((e.clientY - r.top) / s * 16)]);
    });
    if (takesKeys) {
      client.tabIndex = -1;
      win.onKey = function(e) {
        var shift = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0);
        // The browser keeps its own shortcuts, and Tab still moves the focus
        // on (to the close box and the keys on the screen); every other key,
        // each auto-repeat included, is the game's.
        if (!(e.ctrlKey || e.altKey || e.metaKey || e.keyCode === 9 || (e.keyCode >= 112 && e.keyCode <= 123)))
          e.preventDefault();
        WEBRT.push([2, e.keyCode, shift, 0]);
      };
      client.addEventListener('keydown', win.onKey);
      client.setAttribute('role', 'application');
      client.setAttribute('aria-label', 'The playfield: the arrow keys move the bat, P pauses');
      WEBRT.keysWindow = win;
    }
  },

  webrt_window_destroy__deps: ['$WEBRT'],
  webrt_window_destroy: function(id) {
    var win = WEBRT.windows[id];
    win.root.remove();
    delete WEBRT.windows[id];
    if (WEBRT.keysWindow === win) WEBRT.keysWindow = null;
    WEBRT.keysChanged();
  },

  webrt_window_caption__deps: ['$WEBRT'],
  webrt_window_caption: function(id, captionPtr) {
    var text = UTF8ToString(captionPtr);
    var win = WEBRT.windows[id];
    win.caption.textContent = text;
    win.root.setAttribute('aria-label', text);
  },

  webrt_window_show__deps: ['$WEBRT'],
  webrt_window_show: function(id, x, y) {
    var win = WEBRT.windows[id];
    win.root.style.display = '';
    // (x, y) is where the client area goes; the window's frame lies around it.
    var frame = WEBRT.frameOf(win);
    win.root.style.left = (x - frame[0]) + 'px';
    win.root.style.top = (y - frame[1]) + 'px';
    WEBRT.raise(win);
    WEBRT.keysChanged();
  },

  webrt_window_hide__deps: ['$WEBRT'],
  webrt_window_hide: function(id) {
    var win = WEBRT.windows[id];
    if (win.root.contains(document.activeElement)) document.activeElement.blur();
    win.root.style.display = 'none';
    WEBRT.keysChanged();
  },

  // Only the window that takes input now can be reached; the others are inert.
  webrt_window_inert__deps: ['$WEBRT'],
  webrt_window_inert: function(id, inert) {
    var win = WEBRT.windows[id];
    if (win.root.inert === !!inert) return;
    win.root.inert = !!inert;
    WEBRT.keysChanged();
  },

  // Focus to the window's first control in tab order, or to the window; the
  // text of a text box is selected.
  webrt_window_focus__deps: ['$WEBRT'],
  webrt_window_focus: function(id) {
    var win = WEBRT.windows[id];
    var first = win.client.querySelector('button:not([tabindex="-1"]), input:not([tabindex="-1"])');
    var target = first || win.client;
    target.focus({preventScroll: true});
    if (target.tagName === 'INPUT') target.select();
  },

  webrt_button_create__deps: ['$WEBRT'],
  webrt_button_create: function(id, ctl, namePtr, captionPtr, familyPtr, px, weight, tabIndex, tipPtr) {
    var win = WEBRT.windows[id];
    var b = document.createElement('button');
    b.type = 'button';
    b.className = 'command';
    b.dataset.control = UTF8ToString(namePtr);
    b.textContent = UTF8ToString(captionPtr);
    b.style.font = WEBRT.font(familyPtr, px, weight);
    b.tabIndex = tabIndex >= 0 ? 0 : -1;
    var tip = UTF8ToString(tipPtr);
    if (tip) b.title = tip;
    b.addEventListener('click', function() { WEBRT.push([3, id, ctl, 0]); });
    win.client.appendChild(b);
    win.widgets[ctl] = {el: b, px: px};
  },

  webrt_input_create__deps: ['$WEBRT'],
  webrt_input_create: function(id, ctl, namePtr, familyPtr, px, tabIndex, tipPtr) {
    var win = WEBRT.windows[id];
    var input = document.createElement('input');
    input.type = 'text';
    input.className = 'textbox';
    input.dataset.control = UTF8ToString(namePtr);
    input.autocomplete = 'off';
    input.spellcheck = false;
    input.style.font = WEBRT.font(familyPtr, px, 400);
    input.tabIndex = tabIndex >= 0 ? 0 : -1;
    var tip = UTF8ToString(tipPtr);
    if (tip) input.title = tip;
    // Typing, pasting and an input method's commit all end in an input event
    // outside a composition; what an input method is still composing is not
    // text yet.
    var changed = function() { WEBRT.push([5, id, ctl, input.selectionStart || 0, input.value]); };
    input.addEventListener('input', function(e) { if (!e.isComposing) changed(); });
    input.addEventListener('compositionend', changed);
    win.client.appendChild(input);
    win.widgets[ctl] = {el: input, px: px};
  },

  webrt_widget_box__deps: ['$WEBRT'],
  webrt_widget_box: function(id, ctl, x, y, w, h) {
    var widget = WEBRT.windows[id].widgets[ctl], el = widget.el;
    var box = x + ',' + y + ',' + w + ',' + h;
    if (widget.box === box) return;
    widget.box = box;
    el.style.left = x + 'px';
    el.style.top = y + 'px';
    el.style.width = w + 'px';
    el.style.height = h + 'px';
    if (el.tagName === 'BUTTON') WEBRT.fitText(el, widget.px);
  },

  webrt_input_set__deps: ['$WEBRT'],
  webrt_input_set: function(id, ctl, textPtr, units, cursor) {
    var el = WEBRT.windows[id].widgets[ctl].el;
    var text = UTF16ToString(textPtr, units * 2);
    if (el.value !== text) el.value = text;
    if (cursor >= 0 && document.activeElement === el) el.setSelectionRange(cursor, cursor);
  },

  webrt_tooltip__deps: ['$WEBRT'],
  webrt_tooltip: function(id, tipPtr) {
    var canvas = WEBRT.windows[id].canvas, tip = UTF8ToString(tipPtr);
    if (canvas.title !== tip) canvas.title = tip;
  },

  // --- painting: begin, the controls back to front, end ---
  webrt_paint_begin__deps: ['$WEBRT'],
  webrt_paint_begin: function(id, everything, rects, count) {
    var win = WEBRT.windows[id];
    // The canvas keeps its one context, through a change of its size too.
    var ctx = win.ctx || (win.ctx = win.canvas.getContext('2d'));
    var d = WEBRT.dpr;
    WEBRT.paint = {win: win, ctx: ctx};
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    if (!everything) {
      // The damaged rectangles, widened to whole device pixels and by one
      // more for the antialiased edges of ovals.
      ctx.beginPath();
      for (var i = 0; i < count; ++i) {
        var p = (rects >> 3) + 4 * i;
        var x0 = Math.floor(HEAPF64[p] * d) - 1, y0 = Math.floor(HEAPF64[p + 1] * d) - 1;
        var x1 = Math.ceil((HEAPF64[p] + HEAPF64[p + 2]) * d) + 1;
        var y1 = Math.ceil((HEAPF64[p + 1] + HEAPF64[p + 3]) * d) + 1;
        ctx.rect(x0, y0, x1 - x0, y1 - y0);
      }
      ctx.clip();
    }
    ctx.clearRect(0, 0, win.canvas.width, win.canvas.height);
    ctx.setTransform(d, 0, 0, d, 0, 0);
  },

  webrt_paint_shape__deps: ['$WEBRT'],
  // A solid fill, or the hatch of the mask at `hatch` (0 for none).
  webrt_paint_shape: function(figure, x, y, w, h, solid, hatch, fill, border) {
    if (!(w > 0 && h > 0)) return;
    var ctx = WEBRT.paint.ctx;
    ctx.save();
    WEBRT.outline(ctx, figure, x, y, w, h);
    if (solid) {
      ctx.fillStyle = WEBRT.rgb(fill);
      ctx.fill();
    } else if (hatch) {
      ctx.save();
      ctx.clip();
      ctx.setTransform(1, 0, 0, 1, 0, 0);  // the pattern's tile is in device pixels
      ctx.fillStyle = WEBRT.hatch(hatch, fill);
      ctx.fillRect(0, 0, WEBRT.paint.win.canvas.width, WEBRT.paint.win.canvas.height);
      ctx.restore();
    }
    // The one-pixel outline just inside the box: the ring between the box's
    // outline and that of the box a pixel inside it.
    ctx.beginPath();
    if (figure === 1) {
      ctx.ellipse(x + w / 2, y + h / 2, w / 2, h / 2, 0, 0, 2 * Math.PI);
      if (w > 2 && h > 2) ctx.ellipse(x + w / 2, y + h / 2, w / 2 - 1, h / 2 - 1, 0, 0, 2 * Math.PI);
    } else {
      // A rectangle's frame lies on whole device pixels at any scale.
      var d = WEBRT.dpr;
      var snap = function(v) { return Math.round(v * d) / d; };
      var x0 = snap(x), y0 = snap(y), x1 = snap(x + w), y1 = snap(y + h), t = Math.max(1, Math.round(d)) / d;
      ctx.rect(x0, y0, x1 - x0, y1 - y0);
      if (x1 - x0 > 2 * t && y1 - y0 > 2 * t) ctx.rect(x0 + t, y0 + t, x1 - x0 - 2 * t, y1 - y0 - 2 * t);
    }
    ctx.fillStyle = WEBRT.rgb(border);
    ctx.fill('evenodd');
    ctx.restore();
  },

  webrt_paint_label__deps: ['$WEBRT'],
  webrt_paint_label: function(x, y, w, h, captionPtr, familyPtr, px, weight, fore, center, opaque, back) {
    var text = UTF8ToString(captionPtr);
    if (!(w > 0 && h > 0)) return;
    var ctx = WEBRT.paint.ctx;
    ctx.save();
    if (opaque) {
      ctx.fillStyle = WEBRT.rgb(back);
      ctx.fillRect(x, y, w, h);
    }
    ctx.beginPath();
    ctx.rect(x, y, w, h);
    ctx.clip();
    // The font shrinks while the wrapped text overflows the box.
    var size = px, lines;
    for (;;) {
      ctx.font = WEBRT.font(familyPtr, size, weight);
      lines = WEBRT.wrap(ctx, text, w);
      var widest = 0;
      for (var i = 0; i < lines.length; ++i) widest = Math.max(widest, ctx.measureText(lines[i]).width);
      if (size <= 6 || (widest <= w && lines.length * size * 1.17 <= h + 0.5)) break;
      size -= 0.5;
    }
    ctx.fillStyle = WEBRT.rgb(fore);
    ctx.textBaseline = 'top';
    ctx.textAlign = center ? 'center' : 'left';
    var lineHeight = size * 1.17;
    for (var j = 0; j < lines.length; ++j) ctx.fillText(lines[j], center ? x + w / 2 : x, y + j * lineHeight);
    ctx.restore();
  },

  webrt_paint_end__deps: ['$WEBRT'],
  webrt_paint_end: function() {
    WEBRT.paint.ctx.restore();
    WEBRT.paint = null;
  },

  // The texts of the painted labels, one a line, as the canvas's words.
  webrt_window_words__deps: ['$WEBRT'],
  webrt_window_words: function(id, textPtr) {
    var win = WEBRT.windows[id], text = UTF8ToString(textPtr);
    win.words.textContent = text;
    // What the game window's labels say (the score bar: level, lives and
    // score) is told to a screen reader as it changes.
    var news = document.getElementById('news');
    if (win === WEBRT.keysWindow && news) news.textContent = text.trim();
  },

  // --- timers on absolute deadlines of performance.now() ---
  webrt_timer_arm__deps: ['$WEBRT'],
  webrt_timer_arm: function(timer, token, deadlineMs) {
    clearTimeout(WEBRT.timers[timer]);
    WEBRT.timers[timer] = setTimeout(function() {
      delete WEBRT.timers[timer];
      WEBRT.push([1, timer, token, 0]);
    }, Math.max(0, deadlineMs - performance.now()));
  },

  webrt_timer_stop__deps: ['$WEBRT'],
  webrt_timer_stop: function(timer) {
    clearTimeout(WEBRT.timers[timer]);
    delete WEBRT.timers[timer];
  },

  // --- the queue ---
  // Writes the next event into out[0..3], sleeping until there is one.
  webrt_wait__deps: ['$WEBRT', '$Asyncify'],
  webrt_wait: function(out) {
    var take = function() {
      var e = WEBRT.queue.shift();
      WEBRT.text = e.length > 4 ? e[4] : null;
      for (var i = 0; i < 4; ++i) HEAP32[(out >> 2) + i] = e[i];
    };
    if (WEBRT.queue.length > 0) {
      take();
      return;
    }
    return Asyncify.handleSleep(function(wakeUp) {
      WEBRT.wake = function() {
        take();
        wakeUp();
      };
    });
  },

  // The text of the last text event, as UTF-16 units into buf; returns how
  // many units it has (more than `capacity` when it did not fit).
  webrt_event_text__deps: ['$WEBRT'],
  webrt_event_text: function(buf, capacity) {
    var text = WEBRT.text || '';
    if (text.length <= capacity) {
      for (var i = 0; i < text.length; ++i) HEAP16[(buf >> 1) + i] = text.charCodeAt(i);
    }
    return text.length;
  },

  // Never returns: what was on the stack when a fatal error struck stays
  // there, and no code of the program runs again.
  webrt_halt__deps: ['$Asyncify'],
  webrt_halt: function() {
    return Asyncify.handleSleep(function() {});
  },

  // The program has ended (message empty) or stopped on a fatal error: the
  // page takes over.
  webrt_ended__deps: ['$WEBRT'],
  webrt_ended: function(messagePtr) {
    var message = UTF8ToString(messagePtr);
    for (var t in WEBRT.timers) clearTimeout(WEBRT.timers[t]);
    WEBRT.timers = {};
    WEBRT.queue = [];
    for (var id in WEBRT.windows) WEBRT.windows[id].root.style.display = 'none';
    WEBRT.release();
    if (Module.onEnded) Module.onEnded(message);
    WEBRT.keysChanged();
  },
});
