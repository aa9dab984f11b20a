// The page around the game: checks what the browser has, shows the download's progress, turns
// the address's parameters into the game's command line, keeps the data folder in IndexedDB and
// fits the canvas to the window.
(function () {
  'use strict';
  const status = document.getElementById('status');
  const fill = document.getElementById('fill');
  const cover = document.getElementById('cover');
  const canvas = document.getElementById('canvas');
  const full = document.getElementById('full');
  const DATA_DIR = '/home/web_user/.local/share/zephyrkin';

  function fail(text) {
    status.textContent = text;
    fill.style.background = '#d94b4b';
    console.log('zephyrkin page: ' + text);
  }
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('This browser cannot run WebAssembly, which the game needs. Try a current browser.');
    return;
  }
  if (typeof WebSocket !== 'function') {
    fail('This browser has no WebSocket, which joining a room needs. Try a current browser.');
    return;
  }

  // ?autoplay=1&scene=…&language=en&seed=5&record=1: what the game's command line would say.
  // A page always joins the room of the host that served it.
  const q = new URLSearchParams(location.search);
  const args = [];
  if (q.get('join') !== '0') args.push('--join', location.hostname, '--port', location.port || '80');
  if (q.get('autoplay') === '1') args.push('--autoplay');
  for (const name of ['language', 'seed', 'cutscene', 'frames', 'scene', 'players', 'bots']) if (q.get(name)) args.push('--' + name, q.get(name));
  if (q.get('record') === '1') args.push('--record-out', '/tmp/record.json');

  let flushing = false, again = false;
  function flushSaves() {
    // One copy to IndexedDB at a time; a write during it is copied right after.
    if (flushing) { again = true; return; }
    flushing = true;
    FS.syncfs(false, (err) => {
      flushing = false;
      if (err) console.log('zephyrkin page: saving to IndexedDB failed: ' + err);
      if (again) { again = false; flushSaves(); }
    });
  }

  const started = performance.now();
  window.Module = {
    canvas: canvas,
    arguments: args,
    print: (t) => console.log(t),
    printErr: (t) => console.log(t),
    zkFlushSaves: flushSaves,
    setStatus: (text) => {
      const m = text.match(/\((\d+(\.\d+)?)\/(\d+)\)/);
      if (m) {
        fill.style.width = (100 * parseInt(m[1]) / parseInt(m[3])) + '%';
        status.textContent = 'Loading… ' + Math.round(parseInt(m[1]) / 1048576) + ' of ' +
          Math.round(parseInt(m[3]) / 1048576) + ' MB';
      } else if (text) {
        status.textContent = text;
      }
    },
    preRun: [() => {
      ENV.ZK_ASSET_DIR = '/asset';
      FS.mkdirTree(DATA_DIR);
      FS.mount(IDBFS, {}, DATA_DIR);
      addRunDependency('zk-saves');
      FS.syncfs(true, (err) => {
        if (err) console.log('zephyrkin page: reading saves from IndexedDB failed: ' + err);
        removeRunDependency('zk-saves');
      });
    }],
    onRuntimeInitialized: () => {
      cover.style.display = 'none';
      full.style.display = 'block';
      canvas.focus();
      console.log('zephyrkin page: runtime ready after ' + Math.round(performance.now() - started) + ' ms');
    },
    onAbort: (what) => fail('The game stopped: ' + what),
  };

  // The canvas fills the window (its style); SDL follows its size and the game letterboxes
  // its frame inside.
  full.addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
    canvas.focus();
  });
  // Keys reach the game wherever the page was clicked.
  document.addEventListener('pointerdown', () => canvas.focus());

  const script = document.createElement('script');
  script.src = 'zephyrkin.js';
  script.onerror = () => fail('The game could not be downloaded from this host.');
  document.body.appendChild(script);
})();
