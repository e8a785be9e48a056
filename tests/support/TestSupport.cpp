// Shared helpers for the tests; the headless harness lands here.
