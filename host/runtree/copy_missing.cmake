# Copies each file of the runnable tree into the bin folder unless it is already there.
foreach(pair "factory_Orvex.ini;FactoryDefault/Orvex.ini" "factory_Detcore.ini;FactoryDefault/Detcore.ini"
             "Detcore.ini;Detcore.ini" "Simulated.wc;Simulated.wc" "factory_Auxdev.ini;FactoryDefault/Auxdev.ini" "Auxdev.ini;Auxdev.ini")
  list(GET pair 0 source)
  list(GET pair 1 target)
  if(NOT EXISTS ${BIN_DIR}/${target})
    get_filename_component(folder ${BIN_DIR}/${target} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(COPY_FILE ${SOURCE_DIR}/${source} ${BIN_DIR}/${target})
  endif()
endforeach()
file(MAKE_DIRECTORY ${BIN_DIR}/Setting)
