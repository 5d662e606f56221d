// Drives the local site's pages from inside the app, the way a person tapping
// links would, and reports to the loopback server under /beacon/bench-*.
// run-desktop.sh adds it to the home page and the second page as
//   <script src="/bench.js" data-mode="push|bridge"></script>
// (run-depth.sh and run-walls.sh with modes of their own, below).
//
// push:   the home page taps its link to the second page, and every second page
//         taps its own, until nine pages lie pushed over the home page; the ninth
//         reports /beacon/bench-pushed?n=9.
// bridge: the home page times getDeviceID links (tap to answer), then taps
//         getDeviceID and getVersion links in turn, each once the previous answer
//         arrived, and checks that every link got exactly its own answer, in
//         order; it reports /beacon/bench-bridge?... with error= set on any fault.
// depths: (run-depth.sh, on the home page and the second page, data-depths=
//         "0,10,100" data-groups=G data-chain=C data-pushes=P) pages are pushed
//         one over the other. At each of those depths (pages pushed over the
//         home page) the page on top times G groups of getDeviceID taps and
//         reports /beacon/bench-taps?n=DEPTH&ms=MEAN (per tap), then a chain of
//         C taps, each tapped from the last answer with no pause, reported as
//         /beacon/bench-chain?n=DEPTH&ms=MEAN (per tap); then the next P pushes
//         are timed, tap of the link to the new page's load, each reported by
//         the new page as /beacon/bench-push?n=DEPTH&ms=MS (DEPTH: the page that
//         tapped). The last page reports /beacon/bench-depths-done, a fault
//         /beacon/bench-depths-failed?n=DEPTH&what=...
// walls:  (run-walls.sh, on the home page and the page of walls, data-rounds=N)
//         the home page opens the page of walls, which shows every wall and
//         interstitial in turn, each after its load or preload link where it
//         needs one, for N rounds after one warm-up round. A wall has appeared
//         when the page loses the keyboard to it, and has gone when the page has
//         it back and is on screen again: it reports /beacon/bench-wall?k=K&
//         state=shown|closed (K counts every show from 1), and the script closes
//         each shown wall with a key press. After the warm-up round it reports
//         /beacon/bench-walls-round?n=1 and waits until /walls/bench-go exists;
//         at the end /beacon/bench-walls-done; on a fault /beacon/bench-wall?
//         k=K&state=failed&what=... and it stops.
// popped: (run-popped.sh, on the home page and the page of walls, data-show=
//         "limei yijifen") the home page opens the page of walls, as a new
//         page, each time it is on screen again; that page preloads and shows
//         the named interstitials, which lie on its own view, and reports
//         /beacon/bench-popped?n=N (N counts the pages opened) once they are
//         shown; the script then pops it with the bar's back button.
(function () {
  'use strict';
  var mode = document.currentScript.dataset.mode;
  var kPushes = 9;
  var kLatencyGroups = 20;
  var kTapsPerGroup = 10;
  var kLinksInARow = 1000;
  // A link with no answer after this long counts as lost.
  var kAnswerTimeoutMs = 10000;
  // After the last answer, how long a late or doubled answer is still caught.
  var kGraceMs = 1000;

  function beacon(name, fields) {
    var query = Object.keys(fields).map(function (k) {
      return k + '=' + encodeURIComponent(String(fields[k]));
    }).join('&');
    fetch('/beacon/' + name + '?' + query).catch(function () {});
  }

  function afterLoad(fn) {
    // The app pushes the next page from a tapped link once the current one is
    // in place: tap after the load event has run, not inside it.
    window.addEventListener('load', function () { setTimeout(fn, 0); });
  }

  function push() {
    var n = Number(new URLSearchParams(location.search).get('n') || 0);
    if (n >= kPushes) {
      afterLoad(function () { beacon('bench-pushed', {n: n}); });
      return;
    }
    var link = document.getElementById(n === 0 ? 'link-page2' : 'link-page2-again');
    link.setAttribute('href', '/page2/?n=' + (n + 1));
    afterLoad(function () { link.click(); });
  }

  // Taps the bridge links of links ({kind: element}) one at a time. Each answer
  // is a script the app runs in the page: getDeviceID's calls GetPhonedvdid(id),
  // getVersion's sets #pellowick_version's innerHTML. Both are caught here,
  // synchronously, so that their order is the order the app ran them in; each
  // must be the answer to the link waiting for it, with the same value every
  // time. fail(what) is called on the first fault, and nothing after it.
  function bridgeTapper(links, fail) {
    var outstanding = null;  // {kind, index, then, timer}
    var firstValue = {};
    var failed = false;

    function fault(what) {
      if (failed) return;
      failed = true;
      fail(what);
    }

    function onAnswer(kind, value) {
      if (failed) return;
      if (!outstanding) return fault('an answer to ' + kind + ' arrived with no link waiting for it');
      var link = outstanding;
      outstanding = null;
      clearTimeout(link.timer);
      if (kind !== link.kind) {
        return fault('out of order: link ' + link.index + ' (' + link.kind + ') got the answer to ' + kind);
      }
      if (value === '' || (kind in firstValue && firstValue[kind] !== value)) {
        return fault('link ' + link.index + ' (' + kind + ') answered "' + value + '"');
      }
      firstValue[kind] = value;
      link.then();
    }

    window.GetPhonedvdid = function (id) { onAnswer('getDeviceID', String(id)); };
    var version = document.getElementById('pellowick_version');
    if (version) {
      Object.defineProperty(version, 'innerHTML', {
        configurable: true,
        set: function (value) { onAnswer('getVersion', String(value)); }
      });
    }

    return function tap(kind, index, then) {
      outstanding = {
        kind: kind,
        index: index,
        then: then,
        timer: setTimeout(function () { fault('lost: link ' + index + ' (' + kind + ') got no answer'); },
                          kAnswerTimeoutMs)
      };
      links[kind].click();
    };
  }

  // The page's clock counts whole milliseconds: a tap is timed as the mean of
  // a group of getDeviceID taps in a row, each tapped once the previous answer
  // arrived. Calls done with the mean of each of `groups` groups.
  function latencies(tap, groups, done) {
    var perTap = [];
    (function group() {
      if (perTap.length === groups) return done(perTap);
      var taps = 0;
      var start = performance.now();
      (function next() {
        if (taps === kTapsPerGroup) {
          perTap.push((performance.now() - start) / kTapsPerGroup);
          // Each group on a quiet page.
          return setTimeout(group, 50);
        }
        tap('getDeviceID', 'timed ' + (perTap.length * kTapsPerGroup + taps), function () {
          taps++;
          next();
        });
      })();
    })();
  }

  function bridge() {
    var report = {};
    var failed = false;
    var tap = bridgeTapper({
      getDeviceID: document.getElementById('link-getdeviceid'),
      getVersion: document.getElementById('link-getversion')
    }, function (what) {
      failed = true;
      report.error = what;
      beacon('bench-bridge', report);
    });

    function inARow(done) {
      var answered = 0;
      var start = performance.now();
      (function next() {
        if (answered === kLinksInARow) return done(answered, performance.now() - start);
        tap(answered % 2 ? 'getVersion' : 'getDeviceID', answered, function () {
          answered++;
          next();
        });
      })();
    }

    afterLoad(function () {
      latencies(tap, kLatencyGroups, function (times) {
        times.sort(function (a, b) { return a - b; });
        report.groups = times.length;
        report.taps = kTapsPerGroup;
        var middle = times.length / 2;
        report.median_ms = (times.length % 2 ? times[Math.floor(middle)]
                                             : (times[middle - 1] + times[middle]) / 2).toFixed(2);
        report.min_ms = times[0].toFixed(2);
        report.max_ms = times[times.length - 1].toFixed(2);
        inARow(function (answered, ms) {
          report.answered = answered;
          report.links = kLinksInARow;
          report.total_ms = ms.toFixed(0);
          setTimeout(function () {
            if (!failed) beacon('bench-bridge', report);
          }, kGraceMs);
        });
      });
    });
  }

  function depths() {
    var data = document.currentScript.dataset;
    var targets = data.depths.split(',').map(Number);
    var groups = Number(data.groups);
    var chain = Number(data.chain);
    var timedPushes = Number(data.pushes);
    var query = new URLSearchParams(location.search);
    var n = Number(query.get('n') || 0);
    var tappedAt = query.get('t');
    // A timed tap waits for the slide of the previous push to end, and for
    // the page to be drawn in place.
    var kSettleMs = 500;

    function timedFrom(depth) {
      return targets.some(function (d) { return d <= depth && depth < d + timedPushes; });
    }

    var tap = bridgeTapper({getDeviceID: document.getElementById('link-getdeviceid')}, function (what) {
      beacon('bench-depths-failed', {n: n, what: what});
    });
    var link = document.getElementById(n === 0 ? 'link-page2' : 'link-page2-again');

    function pushNext() {
      var href = '/page2/?n=' + (n + 1);
      if (timedFrom(n)) href += '&t=' + Date.now();
      link.setAttribute('href', href);
      link.click();
    }

    afterLoad(function () {
      if (tappedAt) beacon('bench-push', {n: n - 1, ms: Date.now() - Number(tappedAt)});
      if (n === targets[targets.length - 1] + timedPushes) return beacon('bench-depths-done', {n: n});
      var measured = targets.indexOf(n) >= 0;
      if (!measured && !timedFrom(n)) return pushNext();
      setTimeout(function () {
        if (!measured) return pushNext();
        latencies(tap, groups, function (times) {
          var sum = times.reduce(function (a, b) { return a + b; }, 0);
          beacon('bench-taps', {n: n, ms: (sum / times.length).toFixed(3)});
          // The groups' pauses let the page and the engine rest between
          // groups; a page that taps on from each answer never rests.
          var taps = 0;
          var start = performance.now();
          (function next() {
            if (taps === chain) {
              beacon('bench-chain', {n: n, ms: ((performance.now() - start) / chain).toFixed(4)});
              return setTimeout(pushNext, kSettleMs);
            }
            tap('getDeviceID', 'chained ' + taps, function () {
              taps++;
              next();
            });
          })();
        });
      }, kSettleMs);
    });
  }

  function walls() {
    if (location.pathname.indexOf('/walls/') !== 0) {
      afterLoad(function () { document.getElementById('link-walls').click(); });
      return;
    }
    var rounds = Number(document.currentScript.dataset.rounds);
    // [show link, name, link tapped first, then waited for (ms)]: Adwo and
    // PunchBox show a loaded wall, the Limei wall and interstitial a ready ad.
    // A Limei wall shown unloaded pushes its screen at once, but its ad is
    // drawn only once its request has made it ready, a second later: the
    // page's loss of the keyboard would then come before there is a wall to
    // close.
    var steps = [
      ['show-duomob', 'Domob'], ['show-youmi', 'YouMi'], ['show-dianru', 'DianRu'],
      ['show-waps', 'Waps'], ['show-yijifen', 'Yijifen'], ['show-miidi', 'Miidi'],
      ['show-limei', 'Limei', 'load-limei', 1500], ['show-guomob', 'GuoMob'], ['show-baidu', 'Baidu'],
      ['show-winads', 'Winads'], ['show-adwo', 'Adwo', 'load-adwo', 500],
      ['show-cocounion', 'PunchBox', 'load-cocounion', 500], ['show-dianle', 'DianJoy'],
      ['showint-yijifen', 'Yijifen interstitial'],
      ['showint-limei', 'Limei interstitial', 'preload-limei', 1500]
    ];
    var kAppearMs = 15000;
    var kCloseMs = 20000;
    // The page counts as back only once it has held the keyboard this long:
    // a wall takes it a moment after the tap, not at once.
    var kSteadyMs = 400;
    var k = 0;

    function onTop() { return document.hasFocus() && document.visibilityState === 'visible'; }

    // Calls then(true) once test() has held for steadyMs, then(false) after timeoutMs.
    function waitUntil(test, steadyMs, timeoutMs, then) {
      var start = Date.now();
      var since = null;
      (function poll() {
        var now = Date.now();
        if (test()) {
          if (since === null) since = now;
          if (now - since >= steadyMs) return then(true);
        } else {
          since = null;
        }
        if (now - start > timeoutMs) return then(false);
        setTimeout(poll, 50);
      })();
    }

    function failed(what) { beacon('bench-wall', {k: k, state: 'failed', what: what}); }

    function step(round, i) {
      if (i === steps.length) {
        if (round === rounds) return beacon('bench-walls-done', {rounds: rounds});
        if (round > 0) return step(round + 1, 0);
        beacon('bench-walls-round', {n: 1});
        return (function gate() {
          fetch('/walls/bench-go').then(function (r) {
            if (r.ok) step(1, 0); else setTimeout(gate, 500);
          }, function () { setTimeout(gate, 500); });
        })();
      }
      var s = steps[i];
      var show = function () {
        k += 1;
        document.getElementById(s[0]).click();
        waitUntil(function () { return !document.hasFocus(); }, 0, kAppearMs, function (appeared) {
          if (!appeared) return failed(s[1] + ' did not appear');
          beacon('bench-wall', {k: k, state: 'shown', name: s[1]});
          waitUntil(onTop, kSteadyMs, kCloseMs, function (closed) {
            if (!closed) return failed(s[1] + ' did not close');
            beacon('bench-wall', {k: k, state: 'closed', name: s[1]});
            step(round, i + 1);
          });
        });
      };
      if (!s[2]) return show();
      document.getElementById(s[2]).click();
      setTimeout(show, s[3]);
    }

    afterLoad(function () {
      waitUntil(onTop, kSteadyMs, 60000, function (ready) {
        if (!ready) return failed('the page of walls never had the keyboard');
        step(0, 0);
      });
    });
  }

  function popped() {
    var kSteadyMs = 400;
    function onTop() { return document.hasFocus() && document.visibilityState === 'visible'; }
    // Calls then() once test() has held for steadyMs.
    function once(test, steadyMs, then) {
      var since = null;
      (function poll() {
        if (!test()) since = null;
        else if (since === null) since = Date.now();
        if (since !== null && Date.now() - since >= steadyMs) return then();
        setTimeout(poll, 50);
      })();
    }
    if (location.pathname.indexOf('/walls/') !== 0) {
      var n = 0;
      var open = function () {
        once(onTop, kSteadyMs, function () {
          var link = document.getElementById('link-walls');
          link.setAttribute('href', '/walls/?n=' + (++n));
          link.click();
          once(function () { return !onTop(); }, 0, open);
        });
      };
      return afterLoad(open);
    }
    var shows = document.currentScript.dataset.show.split(' ');
    var page = new URLSearchParams(location.search).get('n');
    afterLoad(function () {
      once(onTop, kSteadyMs, function () {
        shows.forEach(function (key) { document.getElementById('preload-' + key).click(); });
        // The Limei ad is ready a second after its request.
        setTimeout(function () {
          shows.forEach(function (key) { document.getElementById('showint-' + key).click(); });
          setTimeout(function () { beacon('bench-popped', {n: page}); }, 500);
        }, 1500);
      });
    });
  }

  if (mode === 'push') push();
  else if (mode === 'popped') popped();
  else if (mode === 'depths') depths();
  else if (mode === 'walls') walls();
  else if (mode === 'bridge') bridge();
})();
