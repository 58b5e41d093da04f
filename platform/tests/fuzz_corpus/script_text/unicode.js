var s = "Ã©í ½í¸€í €";
s.charCodeAt(2);
var Ã©tÃ© = 1;
