// JScript forms the pre-pass accepts
function host::OnSomething(a) { }
var e = new Enumerator([1, 2, 3]);
for (; !e.atEnd(); e.moveNext()) e.item();
var v = new VBArray(host.Echo(1));
@cc_on
