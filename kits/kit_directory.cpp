namespace boomforge {}
