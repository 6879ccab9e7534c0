// What a school needs beside the program: a picture file brought from the
// device (one the program saved, with its making-of when one is chosen
// with it) onto the data disk, under the title the child's listing shows,
// and every saved picture downloaded at once in one ZIP file. The program
// checks a file opened; a file it refuses leaves nothing on the disk. The
// ZIP holds each picture as the program keeps it (TITLE and TITLE.MKO,
// which open again on another device) and as a PNG file. The drawings the
// data disk's history keeps (what AUTOSAVE replaced, in its .history
// folder as on the desktop) are offered too, and go into the ZIP's history
// folder.
"use strict";
(function () {
  // The panel's words are the page's (words.js), in the child's language.
  function word(key) { return cwLanguage.text(key); }
  function say(key, title) { cwPage.tell(cwLanguage.text(key, title), 10000); }

  // What cw_web_open_picture answers, by its number.
  var kAnswers = ["opened", "badTitle", "notPicture", "badMakingOf", "taken", "diskFailed"];

  // The title the listing shows for a file's name: in capitals, without an
  // ending (the desktop's data folder has CAT and CAT.MKO).
  function titleOf(fileName) {
    return fileName.replace(/\.[^.]*$/, "").toUpperCase();
  }
  function isMakingOf(file) { return /\.mko$/i.test(file.name); }

  function open(files) {
    var picture = files.filter(function (f) { return !isMakingOf(f); })[0];
    var making = files.filter(isMakingOf)[0];
    if (!picture) return;
    var title = titleOf(picture.name);
    Promise.all([picture.arrayBuffer(), making ? making.arrayBuffer() : null]).then(function (bytes) {
      Module.FS.writeFile("/tmp/opened-picture", new Uint8Array(bytes[0]));
      if (making) Module.FS.writeFile("/tmp/opened-making-of", new Uint8Array(bytes[1]));
      var at = Module.allocateUTF8(title), answer;
      try {
        answer = Module._cw_web_open_picture(at, making ? 1 : 0);
      } finally {
        Module._free(at);
      }
      ["/tmp/opened-picture", "/tmp/opened-making-of"].forEach(function (p) {
        try { Module.FS.unlink(p); } catch (e) { /* not there */ }
      });
      if (answer !== 0) return say(kAnswers[answer] || "diskFailed", title);
      try {
        Module.FS.writeFile("/data/" + title, new Uint8Array(bytes[0]));
        if (making) Module.FS.writeFile("/data/" + title + ".MKO", new Uint8Array(bytes[1]));
      } catch (e) {
        return say("diskFailed", title);
      }
      // Kept in the browser, as the program's own saves are.
      Module.FS.syncfs(false, function (err) { say(err ? "diskFailed" : "opened", title); });
    });
  }

  // The saved pictures' titles, as the panel lists them.
  function savedTitles() {
    return Module.UTF8ToString(Module._cw_web_saved_pictures()).split("\n").filter(Boolean);
  }
  function fileOf(path) {
    try {
      return Module.FS.readFile(path);
    } catch (e) {
      return null;
    }
  }
  function keptDrawings() {
    return Module.UTF8ToString(Module._cw_web_kept_drawings()).split("\n").filter(Boolean);
  }
  // "AUTOSAVE-2026-12-17-150405" as "AUTOSAVE of 2026-12-17 15:04".
  function keptLabel(name) {
    var m = /^(.*)-(\d{4}-\d\d-\d\d)-(\d\d)(\d\d)\d\d(-\d+)?$/.exec(name);
    return m ? word("kept").replace("%t", m[1]).replace("%d", m[2] + " " + m[3] + ":" + m[4] + (m[5] || "")) : name;
  }
  function save(blob, name) { cwPage.saveFile(blob, name); }
  // Each picture (the title, or ".history/NAME" for a kept drawing) as the
  // program keeps it, its making-of, and as PNG, under `folder` in the ZIP.
  function downloadAll(pictures) {
    var files = {};
    (function next(i) {
      if (i === pictures.length) {
        return save(new Blob([fflate.zipSync(files, { level: 0 })], { type: "application/zip" }), "pictures.zip");
      }
      var p = pictures[i], own = fileOf("/data/" + p.asked), making = fileOf("/data/" + p.asked + ".MKO");
      if (own) files[p.folder + p.name] = own;
      if (making) files[p.folder + p.name + ".MKO"] = making;
      cwPage.pictureBlob(p.asked, function (png) {
        if (!png) return next(i + 1);
        png.arrayBuffer().then(function (b) {
          files[p.folder + p.name.toLowerCase() + ".png"] = new Uint8Array(b);
          next(i + 1);
        });
      });
    })(0);
  }

  cwPage.morePictureChoices = function (addChoice) {
    if (!Module.calledRun) return;
    var kept = keptDrawings();
    kept.forEach(function (name) {
      addChoice(keptLabel(name), function () {
        cwPage.pictureBlob(".history/" + name, function (png) { if (png) save(png, name.toLowerCase() + ".png"); });
      });
    });
    var pictures = savedTitles().map(function (t) { return { asked: t, name: t, folder: "" }; })
      .concat(kept.map(function (n) { return { asked: ".history/" + n, name: n, folder: "history/" }; }));
    if (pictures.length > 0) addChoice(word("all"), function () { downloadAll(pictures); });
    addChoice(word("open") + "\u2026", function () {
      var input = document.createElement("input");
      input.type = "file";
      input.multiple = true;
      input.accept = ".mko,application/octet-stream,*";
      input.addEventListener("change", function () { open(Array.from(input.files)); });
      input.click();
    });
  };
})();
