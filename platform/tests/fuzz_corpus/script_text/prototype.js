Object.defineProperty(Array.prototype, "length2", { get: function () { return 1; } });
Object.prototype.extra = 1;
var a = [1, 2, 3];
a.length2;
for (var k in host) {}
