[General]
Version=Boomforge v1.0
Tuning=-1e5
Stretch=-5
Filter=0
HighPass=0
FilterEnv=0,0 
[Tone]
On=1
Level=0
F1=0
F2=
Droop=0
Phase=-1e300
Envelope=0,100 
[Noise]
On=1
Level=0
Slope=100
Envelope=
[Overtones]
On=1
Level=0
F1=-1e308
Wave1=0
Track1=0
F2=-0
Wave2=1
Track2=0
Filter=1
Method=0
Param=0
Envelope1=0,0 1,100 1,100 2,0 
Envelope2=0,0 1,100 1,100 2,0 
[NoiseBand]
On=1
Level=1
F=-1
dF=0
Envelope=0,0 1,100 1,100 2,0 
[NoiseBand2]
On=1
Level=1
F=1e-300
dF=0
Envelope=0,0 1,100 1,100 2,0 
[Distortion]
On=1
Clipping=0
Bits=0
Rate=0
