// The structure exchange format: object model, binary form and XML dialect.
