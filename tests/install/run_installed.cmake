# Runs the fermalux-cli installed in PREFIX from the current folder (/): it lists the templates
# and calculates one, with its user folders inside PREFIX.
set(home ${PREFIX}/home)
file(REMOVE_RECURSE ${home})
file(MAKE_DIRECTORY ${home})
set(ENV{HOME} ${home})
set(ENV{XDG_DATA_HOME} ${home}/.local/share)
set(ENV{XDG_CONFIG_HOME} ${home}/.config)
unset(ENV{LANG})

execute_process(COMMAND ${PREFIX}/bin/fermalux-cli templates
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(FIND "${out}" "${PREFIX}/share/fermalux/Templates/Projects" fromShare)
if(NOT rc EQUAL 0 OR fromShare EQUAL -1 OR NOT out MATCHES "NL project template"
   OR NOT out MATCHES "Default Subsidy")
    message(FATAL_ERROR "fermalux-cli templates (exit ${rc}):\n${out}\n${err}")
endif()

execute_process(COMMAND ${PREFIX}/bin/fermalux-cli calc --template "NL project template" --lang 1043
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^{\"ok\": true" OR NOT out MATCHES "\"simply_payback_time_chp\": [0-9]")
    message(FATAL_ERROR "fermalux-cli calc (exit ${rc}):\n${out}\n${err}")
endif()
