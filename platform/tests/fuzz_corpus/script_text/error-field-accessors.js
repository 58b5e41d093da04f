Object.defineProperty(Error.prototype, 'number', { set: function () { throw 1; } });
Object.defineProperty(Object.prototype, 'fileName', { get: function () { throw 3; } });
try { host.Fail(-2147024809); } catch (e) {}
host.Fail(-2147024809);
