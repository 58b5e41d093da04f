function deep(n) { return n ? host.Call(function (m) { return deep(m); }, n - 1) : 0; }
deep(50);
