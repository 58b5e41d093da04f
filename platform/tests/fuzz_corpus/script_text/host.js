var r = host.Echo("text");
r = host.Echo(1.5) + host.Echo(true);
var x = host.Call(function (v) { return v + 1; }, 41);
try { host.Fail(-2147467259); } catch (e) { var n = e.number; var d = e.description; }
try { host.NoSuchMethod(); } catch (e) {}
