// Pinvale's web page: xterm.js as an 80x25 terminal, joined to a door session over a WebSocket.
// The door sends UTF-8 in binary messages; keys go back as typed. The font is sized so the whole
// screen fits the window.
(function () {
  "use strict";
  const COLUMNS = 80;
  const ROWS = 25;
  // The PC's sixteen text colours, in ANSI order (brown is the PC's dark yellow).
  const THEME = {
    background: "#000000", foreground: "#aaaaaa", cursor: "#aaaaaa",
    black: "#000000", red: "#aa0000", green: "#00aa00", yellow: "#aa5500",
    blue: "#0000aa", magenta: "#aa00aa", cyan: "#00aaaa", white: "#aaaaaa",
    brightBlack: "#555555", brightRed: "#ff5555", brightGreen: "#55ff55",
    brightYellow: "#ffff55", brightBlue: "#5555ff", brightMagenta: "#ff55ff",
    brightCyan: "#55ffff", brightWhite: "#ffffff",
  };
  const status = document.getElementById("status");
  const term = new Terminal({
    cols: COLUMNS, rows: ROWS, scrollback: 0, theme: THEME,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
    fontSize: 16, lineHeight: 1, letterSpacing: 0,
    fontWeight: "normal", fontWeightBold: "normal", drawBoldTextInBrightColors: true,
    customGlyphs: true, minimumContrastRatio: 1, cursorBlink: false,
  });
  term.open(document.getElementById("terminal"));

  // The largest font at which 80x25 cells fit the window, above the two lines under it.
  function fit() {
    const screen = document.querySelector("#terminal .xterm-screen");
    if (!screen) return;
    for (let pass = 0; pass < 2; ++pass) {
      const width = screen.offsetWidth;
      const height = screen.offsetHeight;
      if (width === 0 || height === 0) return;
      const room = Math.min(window.innerWidth / width, (window.innerHeight - 48) / height);
      const size = Math.max(6, Math.floor(term.options.fontSize * room * 10) / 10);
      if (Math.abs(size - term.options.fontSize) < 0.1) return;
      term.options.fontSize = size;
    }
  }
  window.addEventListener("resize", fit);
  fit();

  let socket = null;
  const received = { messages: 0, bytes: 0 };  // from the door, for the benchmarks
  const encoder = new TextEncoder();
  function send(text) {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(encoder.encode(text));
  }

  // The keypad's digits are the game's keys whether Num Lock is on or not.
  term.attachCustomKeyEventHandler(function (event) {
    const digit = /^Numpad([0-9])$/.exec(event.code);
    if (!digit) return true;
    if (event.type === "keydown") {
      send(digit[1]);
      event.preventDefault();
    }
    return false;
  });
  term.onData(send);

  function call() {
    term.reset();
    status.textContent = "Connecting...";
    // Beside the page, so that it works under a reverse proxy's path as at the root.
    const url = new URL("door", location.href);
    url.protocol = location.protocol === "https:" ? "wss:" : "ws:";
    url.hash = "";
    url.search = "";
    socket = new WebSocket(url.href, "pinvale-door");
    socket.binaryType = "arraybuffer";
    socket.onopen = function () {
      status.textContent = "Connected";
      term.focus();
    };
    socket.onmessage = function (event) {
      received.messages += 1;
      received.bytes += event.data.byteLength;
      term.write(new Uint8Array(event.data));
    };
    socket.onclose = function () {
      socket = null;
      status.textContent = "The call has ended. Press Enter to call again.";
      const again = term.onData(function (data) {
        if (data !== "\r") return;
        again.dispose();
        call();
      });
    };
  }

  window.pinvale = {
    term: term,
    received: received,
    connected: function () { return socket !== null && socket.readyState === WebSocket.OPEN; },
  };
  call();
})();
