"""The one error type of the generator: a message tied to a place in a declaration source."""


class DeclError(Exception):
    def __init__(self, where, message):
        super().__init__(message)
        self.where = where
        self.message = message

    def __str__(self):
        if self.where is None:
            return "error: %s" % self.message
        return "%s:%d: error: %s" % (self.where[0], self.where[1], self.message)
