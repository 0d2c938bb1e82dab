# Suites registered case by case where CTest runs a suite as one process (see ORVEX_TEST_PROCESS in
# OrvexTesting.cmake).
#
# Those whose cases each need a process of their own, each with what a shared process would break:
set(ORVEX_TESTS_RUN_ALONE
)
# Those whose cases take tens of seconds under a sanitizer: apart, the cores share them, and CTest starts
# them first.
set(ORVEX_LONG_TEST_SUITES
  ThreadedStreamBufferTransferTest
)
