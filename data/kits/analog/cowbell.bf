[General]
Version=Boomforge v1.0
Comment=Cowbell: square overtones at 540 and 800 Hz
Tuning=0.00
Stretch=100.0
Filter=0
HighPass=0
FilterEnv=0,75 1500,55 442000,55 442000,0 
[Tone]
On=0
Level=128
F1=200
F2=120
Droop=0
Phase=0
Envelope=0,100 3500,20 8750,0 
[Noise]
On=0
Level=128
Slope=0
Envelope=0,100 1000,10 3000,0 
[Overtones]
On=1
Level=140
F1=540
Wave1=4
Track1=0
F2=800
Wave2=4
Track2=0
Filter=1
Method=0
Param=50
Envelope1=0,100 600,70 2500,35 11000,0 
Envelope2=0,100 600,70 2500,35 11000,0 
[NoiseBand]
On=0
Level=128
F=630
dF=50
Envelope=0,100 1500,20 3750,0 
[NoiseBand2]
On=0
Level=128
F=3150
dF=50
Envelope=0,100 1000,20 2500,0 
[Distortion]
On=0
Clipping=0
Bits=0
Rate=0
