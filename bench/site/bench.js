// Drives the local site's pages from inside the app, the way a person tapping
// links would, and reports to the loopback server under /beacon/bench-*.
// run-desktop.sh adds it to the home page and the second page as
//   <script src="/bench.js" data-mode="push|bridge"></script>
//
// push:   the home page taps its link to the second page, and every second page
//         taps its own, until nine pages lie pushed over the home page; the ninth
//         reports /beacon/bench-pushed?n=9.
// bridge: the home page times getDeviceID links (tap to answer), then taps
//         getDeviceID and getVersion links in turn, each once the previous answer
//         arrived, and checks that every link got exactly its own answer, in
//         order; it reports /beacon/bench-bridge?... with error= set on any fault.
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

  function bridge() {
    var links = {
      getDeviceID: document.getElementById('link-getdeviceid'),
      getVersion: document.getElementById('link-getversion')
    };
    // Each answer is a script the app runs in the page: getDeviceID's calls
    // GetPhonedvdid(id), getVersion's sets #pellowick_version's innerHTML.
    // Both are caught here, synchronously, so that their order is the order
    // the app ran them in.
    var onAnswer = null;
    window.GetPhonedvdid = function (id) { onAnswer('getDeviceID', String(id)); };
    Object.defineProperty(document.getElementById('pellowick_version'), 'innerHTML', {
      configurable: true,
      set: function (value) { onAnswer('getVersion', String(value)); }
    });

    var outstanding = null;  // {kind, index, then, timer}
    var firstValue = {};
    var failed = null;
    var report = {};

    function fail(what) {
      if (failed) return;
      failed = what;
      report.error = what;
      beacon('bench-bridge', report);
    }

    function tap(kind, index, then) {
      outstanding = {
        kind: kind,
        index: index,
        then: then,
        timer: setTimeout(function () { fail('lost: link ' + index + ' (' + kind + ') got no answer'); },
                          kAnswerTimeoutMs)
      };
      links[kind].click();
    }

    onAnswer = function (kind, value) {
      if (failed) return;
      if (!outstanding) return fail('an answer to ' + kind + ' arrived with no link waiting for it');
      var link = outstanding;
      outstanding = null;
      clearTimeout(link.timer);
      if (kind !== link.kind) {
        return fail('out of order: link ' + link.index + ' (' + link.kind + ') got the answer to ' + kind);
      }
      if (value === '' || (kind in firstValue && firstValue[kind] !== value)) {
        return fail('link ' + link.index + ' (' + kind + ') answered "' + value + '"');
      }
      firstValue[kind] = value;
      link.then();
    };

    // The page's clock counts whole milliseconds: a tap is timed as the mean
    // of a group of taps in a row, each tapped once the previous answer arrived.
    function latencies(done) {
      var perTap = [];
      (function group() {
        if (perTap.length === kLatencyGroups) return done(perTap);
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
      latencies(function (times) {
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

  if (mode === 'push') push();
  else if (mode === 'bridge') bridge();
})();
