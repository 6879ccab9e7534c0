// The site's download: the program (.js and .wasm) and, of the disks, the
// add-on diskette and the program disk of the child's language only, all at
// once, the loading bar following every byte of them. The disks come
// packed (tools/web_disks.py) and are unpacked by the browser itself. What
// is fetched here goes straight into the offline cache of this version of
// the site, so that the service worker need not fetch it a second time.
// tools/web.sh writes the site's index and version into this file.
"use strict";
(function () {
  var kIndex = @SITE_INDEX@;
  var kCache = "crayonwhirligig-@SITE_VERSION@";
  var program = "program-" + cwLanguage.code;
  if (!kIndex.disks[program]) program = "program";
  var disks = { "/program": kIndex.disks["program"], "/addon": kIndex.disks["addon"] };
  if (program !== "program") {
    delete disks["/program"];
    disks["/" + program] = kIndex.disks[program];
  }
  var packs = {};
  Object.keys(disks).forEach(function (folder) {
    disks[folder].forEach(function (f) { packs[f[2]] = kIndex.packs[f[2]]; });
  });

  // The bar: the bytes come in, of all the files together.
  var total = kIndex.files["crayonwhirligig.js"] + kIndex.files["crayonwhirligig.wasm"];
  Object.keys(packs).forEach(function (p) { total += packs[p]; });
  var done = 0;
  function arrived(n) {
    done += n;
    cwPage.progress(done, total);
  }

  // Only a page that no worker serves yet fills the cache: under a worker
  // its files come from the worker's own cache already.
  function keep(name, bytes) {
    if (!self.caches || location.protocol === "file:" || !navigator.serviceWorker ||
        navigator.serviceWorker.controller) return;
    caches.open(kCache).then(function (cache) {
      return cache.put(name, new Response(bytes, { headers: { "Content-Type": kIndex.types[name] || "" } }));
    }).catch(function () { /* offline later only: the worker fetches it itself */ });
  }

  // The bytes of a file of the site, counted as they come.
  function fetched(name) {
    return fetch(name).then(function (response) {
      if (!response.ok) throw new Error(name + ": " + response.status);
      var reader = response.body.getReader(), chunks = [], length = 0;
      function more() {
        return reader.read().then(function (r) {
          if (r.done) return;
          chunks.push(r.value);
          length += r.value.length;
          arrived(r.value.length);
          return more();
        });
      }
      return more().then(function () {
        var bytes = new Uint8Array(length), at = 0;
        chunks.forEach(function (c) { bytes.set(c, at); at += c.length; });
        keep(name, bytes);
        return bytes;
      });
    });
  }

  function unpacked(bytes) {
    var stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip"));
    return new Response(stream).arrayBuffer().then(function (b) { return new Uint8Array(b); });
  }

  function failed(e) {
    cwPage.loadFailed(cwLanguage.text("fileNotLoaded", String(e && e.message || e)));
    throw e;
  }

  var wasm = fetched("crayonwhirligig.wasm").catch(failed);
  var unpackedPacks = {};
  Object.keys(packs).forEach(function (p) { unpackedPacks[p] = fetched(p).then(unpacked).catch(failed); });

  Module.instantiateWasm = function (imports, receive) {
    wasm.then(function (bytes) { return WebAssembly.instantiate(bytes, imports); })
      .then(function (r) { receive(r.instance, r.module); })
      .catch(function (e) { cwPage.loadFailed(cwLanguage.text("couldNotStart", String(e))); });
    return {};
  };
  // The disks into the program's file system before it starts.
  Module.preRun.push(function () {
    addRunDependency("cw-disks");
    var folders = Object.keys(disks);
    Promise.all(Object.keys(unpackedPacks).map(function (p) {
      return unpackedPacks[p].then(function (bytes) { unpackedPacks[p] = bytes; });
    })).then(function () {
      folders.forEach(function (folder) {
        var at = {};
        FS.mkdir(folder);
        disks[folder].forEach(function (f) {
          var start = at[f[2]] || 0;
          FS.writeFile(folder + "/" + f[0], unpackedPacks[f[2]].subarray(start, start + f[1]));
          at[f[2]] = start + f[1];
        });
      });
      removeRunDependency("cw-disks");
    });
  });

  // The program's script, run once it is here.
  fetched("crayonwhirligig.js").then(function (bytes) {
    var script = document.createElement("script");
    script.textContent = new TextDecoder().decode(bytes);
    document.body.appendChild(script);
  }).catch(failed);
})();
