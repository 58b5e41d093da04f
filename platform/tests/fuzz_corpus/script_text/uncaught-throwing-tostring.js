var o = { toString: function () { throw "inner"; } };
throw o;
