var a = [1, "two", 3.5, null, undefined, {x: 1}];
function f(x) { return x * 2; }
var s = "";
for (var i in a) s += typeof a[i];
try { throw new Error("boom"); } catch (e) { s += e.message; }
var d = new Date(0); s += d.getTime();
s += /a+b/.test("aaab");
s += JSON.stringify({a: [1, 2]});
