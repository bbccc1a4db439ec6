// Hostile clients against the seat server.
