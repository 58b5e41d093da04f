function (
{ var = ;