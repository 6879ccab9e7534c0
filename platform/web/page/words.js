"use strict";
// The page's own words, in English, by the names the page asks for them
// with (cwLanguage.text). tools/update-pot.sh takes every _("...") here into
// the catalogues (po/*.po) in the context "web page"; the build makes
// languages.js of their translations (tools/page_languages.cpp).
function _(english) { return english; }
var cwPageWords = {
  // TRANSLATORS: the name of this language in itself, as the page's list of languages shows it.
  name: _("English"),
  noStorage: _("Pictures cannot be kept in this browser: it keeps no data for this site. Saving will report a disk error."),
  mayClear: _("This browser may clear the saved pictures when it needs room (or when a private window closes): download the ones worth keeping."),
  fromFile: _("This page must come from a web server, not from a file: serve the folder (tools/web.sh --serve, or any web server) and open its address."),
  // TRANSLATORS: %s is what the browser said.
  couldNotStart: _("Crayonwhirligig could not start (%s): check the connection and reload the page."),
  // TRANSLATORS: %s is the program's file name.
  programNotLoaded: _("The program (%s) could not be loaded: check the connection and reload the page."),
  // TRANSLATORS: %s is what the browser said.
  fileNotLoaded: _("A file of the site could not be loaded (%s): check the connection and reload the page."),
  // TRANSLATORS: the button that brings up the page's own keyboard, and that keyboard's name.
  keyboard: _("Keyboard"),
  // TRANSLATORS: the letter keys of the page's own keyboard, in three rows
  // with a blank between rows, as your language's keyboards have them. Only
  // small letters the program's font draws (its letters are listed in
  // docs/TRANSLATING.md); at most 11 keys a row.
  letters: _("qwertyuiop asdfghjkl zxcvbnm"),
  // TRANSLATORS: the wide key of the page's own keyboard.
  space: _("space"),
  // TRANSLATORS: the Enter key of the page's own keyboard, as your keyboards name it.
  enter: _("Enter"),
  // TRANSLATORS: the Escape key of the page's own keyboard, as your keyboards name it.
  escape: _("Esc"),
  // TRANSLATORS: shown while the program loads, with "…" after it.
  loading: _("Loading"),
  fullscreen: _("Full screen"),
  fullscreenTitle: _("Full screen (F11)"),
  sound: _("Sound"),
  soundTitle: _("Sound on or off"),
  // TRANSLATORS: the button that has the program's words read aloud.
  speak: _("Read aloud"),
  speakTitle: _("Read the words aloud, or not"),
  download: _("Download a picture"),
  top: _("Top button"),
  topTitle: _("Top button: menu and pad"),
  pictures: _("Pictures to download"),
  thisScreen: _("This screen"),
  language: _("Language"),
  howDrawn: _("How it was drawn"),
  // TRANSLATORS: %s is the picture's title.
  howDrawnOf: _("%s: how it was drawn"),
  // TRANSLATORS: %s is the picture's title.
  noGif: _("How %s was drawn cannot be shown just now; the picture itself still downloads."),
  // TRANSLATORS: a drawing the history keeps, in the download panel: %t is
  // its title, %d its date and time ("AUTOSAVE of 2026-12-17 15:04").
  kept: _("%t of %d"),
  all: _("All pictures (ZIP)"),
  // TRANSLATORS: shown with "…" after it.
  open: _("Open a picture"),
  // TRANSLATORS: %s is the picture's title, in each of these.
  opened: _("%s is on the disk."),
  notPicture: _("%s is not a picture of this program: nothing was stored."),
  badTitle: _("%s cannot be a picture's title (at most 8 letters or digits): nothing was stored."),
  badMakingOf: _("The making-of does not belong to %s: nothing was stored."),
  taken: _("There is a picture called %s already: nothing was stored."),
  diskFailed: _("The disk would not take %s."),
};
