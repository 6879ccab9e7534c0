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
  var kWords = {
    en: { kept: "%t of %d", all: "All pictures (ZIP)", open: "Open a picture\u2026", opened: "%s is on the disk.",
          notPicture: "%s is not a picture of this program: nothing was stored.",
          badTitle: "%s cannot be a picture's title (at most 8 letters or digits): nothing was stored.",
          badMakingOf: "The making-of does not belong to %s: nothing was stored.",
          taken: "There is a picture called %s already: nothing was stored.",
          diskFailed: "The disk would not take %s." },
    de: { kept: "%t vom %d", all: "Alle Bilder (ZIP)", open: "Ein Bild \u00f6ffnen\u2026", opened: "%s ist auf der Diskette.",
          notPicture: "%s ist kein Bild dieses Programms: Nichts wurde gespeichert.",
          badTitle: "%s kann kein Bildtitel sein (h\u00f6chstens 8 Buchstaben oder Ziffern): Nichts wurde gespeichert.",
          badMakingOf: "Die Entstehung geh\u00f6rt nicht zu %s: Nichts wurde gespeichert.",
          taken: "Es gibt schon ein Bild namens %s: Nichts wurde gespeichert.",
          diskFailed: "Die Diskette nahm %s nicht an." },
    fr: { kept: "%t du %d", all: "Tous les dessins (ZIP)", open: "Ouvrir un dessin\u2026", opened: "%s est sur la disquette.",
          notPicture: "%s n\u2019est pas un dessin de ce logiciel : rien n\u2019a \u00e9t\u00e9 gard\u00e9.",
          badTitle: "%s ne peut pas \u00eatre le titre d\u2019un dessin (8 lettres ou chiffres au plus) : rien n\u2019a \u00e9t\u00e9 gard\u00e9.",
          badMakingOf: "Le making-of n\u2019est pas celui de %s : rien n\u2019a \u00e9t\u00e9 gard\u00e9.",
          taken: "Il y a d\u00e9j\u00e0 un dessin appel\u00e9 %s : rien n\u2019a \u00e9t\u00e9 gard\u00e9.",
          diskFailed: "La disquette n\u2019a pas pris %s." },
    es: { kept: "%t del %d", all: "Todos los dibujos (ZIP)", open: "Abrir un dibujo\u2026", opened: "%s est\u00e1 en el disco.",
          notPicture: "%s no es un dibujo de este programa: no se guard\u00f3 nada.",
          badTitle: "%s no puede ser el t\u00edtulo de un dibujo (8 letras o cifras como mucho): no se guard\u00f3 nada.",
          badMakingOf: "El c\u00f3mo se hizo no es el de %s: no se guard\u00f3 nada.",
          taken: "Ya hay un dibujo llamado %s: no se guard\u00f3 nada.",
          diskFailed: "El disco no acept\u00f3 %s." },
  };
  var words = kWords[cwLanguage.code] || kWords.en;
  function say(key, title) { cwPage.tell(words[key].replace("%s", title), 10000); }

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
    return m ? words.kept.replace("%t", m[1]).replace("%d", m[2] + " " + m[3] + ":" + m[4] + (m[5] || "")) : name;
  }
  function save(blob, name) {
    var a = document.createElement("a");
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 60000);
  }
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
    if (pictures.length > 0) addChoice(words.all, function () { downloadAll(pictures); });
    addChoice(words.open, function () {
      var input = document.createElement("input");
      input.type = "file";
      input.multiple = true;
      input.accept = ".mko,application/octet-stream,*";
      input.addEventListener("change", function () { open(Array.from(input.files)); });
      input.click();
    });
  };
})();
