# Runs one fuzzer for a bounded time on a fresh copy of its seed corpus:
#   cmake -DFUZZER=... -DSEEDS=... -DCORPUS=... -DSECONDS=... -P RunFuzzer.cmake
file(REMOVE_RECURSE "${CORPUS}")
file(MAKE_DIRECTORY "${CORPUS}")
file(GLOB seeds "${SEEDS}/*")
file(COPY ${seeds} DESTINATION "${CORPUS}")
get_filename_component(work "${CORPUS}" DIRECTORY)
execute_process(
  COMMAND "${FUZZER}" -max_total_time=${SECONDS} -print_final_stats=1 -timeout=10
          -rss_limit_mb=2048 "${CORPUS}"
  WORKING_DIRECTORY "${work}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${rc}); the crashing input is in ${work}")
endif()
