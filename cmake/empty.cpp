// Placeholder for a library that has no source file yet.
