/* A tiny shared object loaded by the dynamic-library tests. */
int kesto_test_answer(int x) { return x * 2 + 1; }
int kesto_test_value = 42;
