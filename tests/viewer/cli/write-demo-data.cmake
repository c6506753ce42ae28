# Writes the demo data into each folder of DIRS as a bundle holds it (beside a
# welcome page), with the demo data tool TOOL of the build machine.
foreach(dir ${DIRS})
    file(REMOVE_RECURSE ${dir})
    file(WRITE ${dir}/Welcome.html "<html></html>")
    execute_process(COMMAND ${TOOL} ${dir} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${TOOL} ${dir} failed: ${status}")
    endif()
endforeach()
