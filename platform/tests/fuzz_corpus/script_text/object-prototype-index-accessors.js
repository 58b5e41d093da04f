for (var i = 0; i < 64; ++i)
  Object.defineProperty(Object.prototype, String(i), { set: function () { throw 1; }, get: function () { throw 2; } });
host.Call(function (x) { return x; }, 1);
try { host.Fail(-2147024809); } catch (e) {}
