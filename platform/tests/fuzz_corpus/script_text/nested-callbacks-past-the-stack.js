function f(n) { return n ? host.Call(function (m) { return f(m); }, n - 1) : 0; }
f(1000);
