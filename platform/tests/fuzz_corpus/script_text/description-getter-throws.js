throw { get description() { throw 1; } };
